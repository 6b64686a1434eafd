// The headless frame loop: fixed step, scripted input, trace.
#pragma once
#include "app/AppSetup.h"

namespace app {

/// Runs frames until --frames or a quit request; stops with the exit code (0 when every output
/// asked for was written).
Exit runHeadless(AppContext& ctx);

} // namespace app
