// The headless frame loop: fixed step, scripted input, trace.
#pragma once
#include "app/AppSetup.h"

namespace app {

/// Runs frames until --frames or a quit request; returns the exit code.
int runHeadless(AppContext& ctx);

} // namespace app
