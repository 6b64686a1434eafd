// The browser's frame loop: the window loop's frames driven by the browser's per-frame callback.
#pragma once
#include <memory>

#include "app/AppSetup.h"

namespace app {

/// Opens the window loop and hands its frames to the browser. The context lives on after main()
/// returns (the browser keeps calling back). Returns 0, or the exit code to stop with at once.
int runInBrowser(std::unique_ptr<AppContext> ctx);

} // namespace app
