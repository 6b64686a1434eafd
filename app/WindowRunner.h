// The windowed frame loop on any window and renderer (main picks the backend): real clock, sound
// mixed by the game, simulated ads drawn on screen, app lifecycle handling, screenshots and the
// diagnostics (app/Diagnostics.h).
#pragma once
#include <memory>

#include "app/AppSetup.h"

namespace engine {
class Renderer;
class Window;
} // namespace engine

namespace app {

/// The window loop, one frame at a time, so that a blocking loop (runWindowed) and a browser's
/// per-frame callback drive the same frame.
class WindowLoop {
public:
    /// Runs in `window` (not yet open) and draws with `renderer`; both outlive the loop.
    WindowLoop(AppContext& ctx, const Options& opts, engine::Window& window, engine::Renderer& renderer);
    ~WindowLoop();
    WindowLoop(const WindowLoop&) = delete;
    WindowLoop& operator=(const WindowLoop&) = delete;

    /// Opens the window and the renderer, installs the window backend's services and loads the
    /// first scene. Goes on, or stops with the exit code and why.
    Exit open();
    /// One frame: events, scripted and real input, the world's step, render, screenshots and
    /// present. Returns false once the loop should end (window closed, --frames presented, the
    /// game quit).
    bool frame();
    /// Sleeps what is left of the frame at the game's target rate (vsync may already have done
    /// it; fixed-step runs go flat out). For blocking loops: a browser paces its own callback.
    void pace();
    /// True when the last frame() was a loading screen's frame stepped without being shown: while
    /// the street builds, at most one of its frames is presented a display refresh.
    bool loadingUnshown() const;
    /// Loading frames from now on are stepped without being shown for this many seconds (a
    /// browser's frame callback steps several of them and presents one).
    void holdLoadingPresent(double seconds);
    /// Prints the LANERUNNER_FRAME_STATS summary, if frames were measured.
    void reportStats();

    /// The GL context was lost (a browser's webglcontextlost, a phone's EGL on pause): frames
    /// still run but draw nothing until contextRestored().
    void contextLost();
    /// A new context is current: the renderer rebuilds everything it drew with. Stops with 1 and
    /// why when it cannot.
    Exit contextRestored();
    /// Once the frames are over: the exit code, 1 when an asked-for output is missing (a trace
    /// or screenshot write failed, a screenshot frame was never reached), with the line saying so.
    Exit finish();

private:
    struct State;
    std::unique_ptr<State> s_;
};

/// Installs the window backend's services, loads the first scene and runs frames until the
/// window closes, --frames is reached or the game quits. Stops with the exit code and its line.
Exit runWindowed(AppContext& ctx, const Options& opts, engine::Window& window, engine::Renderer& renderer);

} // namespace app
