// The windowed frame loop: SDL2 window with an OpenGL ES 3 renderer, real clock, SDL2_mixer audio,
// simulated ads drawn on screen, app lifecycle handling, screenshots and the debug overlay.
#pragma once
#include "app/AppSetup.h"
// Included by main.cpp with this header: on Android main() becomes SDL_main.
#include "engine/backend/sdl/SdlMain.h"

namespace app {

/// Installs the window backend's services, loads the first scene and runs frames until the
/// window closes, --frames is reached or the game quits. Returns the exit code.
int runWindowed(AppContext& ctx, const Options& opts);

} // namespace app
