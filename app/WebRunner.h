// The browser's frame loop: the window loop's frames driven by the browser's per-frame callback.
#pragma once
#include <memory>

#include "app/AppSetup.h"

namespace engine {
class Renderer;
class Window;
} // namespace engine

namespace app {

/// Opens the window loop on `window` and `renderer` and hands its frames to the browser. The
/// context, the window and the renderer live on after main() returns (the browser keeps calling
/// back). Goes on (the page runs the frames from here), or stops at once with the exit code.
Exit runInBrowser(std::unique_ptr<AppContext> ctx, std::unique_ptr<engine::Window> window,
                  std::unique_ptr<engine::Renderer> renderer);

} // namespace app
