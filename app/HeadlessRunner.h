// The headless frame loop: fixed step, scripted input, trace.
#pragma once
#include "app/AppSetup.h"

namespace app {

/// Installs the headless backend services (recording audio, ads and links).
void installHeadlessServices(AppContext& ctx);
/// Runs frames until --frames or a quit request; returns the exit code.
int runHeadless(AppContext& ctx);

} // namespace app
