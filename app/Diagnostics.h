// What the window loop measures and shows of itself, each part switched on from outside:
//   the debug overlay          F3 or ` (frame time, draw calls, entities, the run's seed)
//   LANERUNNER_FRAME_STATS=N   median frame figures over the frames after frame N, at exit
//   LANERUNNER_FRAME_LOG=FILE  one line per presented frame with each phase's time, written at exit
//   LANERUNNER_STAMPS          the monotonic clock at the first present and after the last frame
#pragma once
#include <cstdint>
#include <memory>

namespace engine {
class DrawList;
class Input;
class Renderer;
class World;
struct RenderStats;
} // namespace engine

namespace app {

/// Clock readings (seconds) of one frame's phases, from the window's clock.
struct FramePhases {
    double start = 0;       // the frame began (before the events)
    double simStart = 0;    // input done, the step begins
    double renderStart = 0; // the frame is built and drawn from here
    double renderDone = 0;
    double swapStart = 0;
    double end = 0; // presented
};

class Diagnostics {
public:
    Diagnostics();
    ~Diagnostics();
    Diagnostics(const Diagnostics&) = delete;
    Diagnostics& operator=(const Diagnostics&) = delete;

    /// Reads the environment switches; `frames` (--frames, negative for none) sizes the frame
    /// log. The frame statistics ask the renderer to time its own code.
    void open(engine::Renderer& renderer, int64_t frames);
    /// At the start of a frame, before its events.
    void frameStarted();
    /// Once the frame's input is in: F3 or ` toggles the debug overlay.
    void readKeys(const engine::Input& input);
    /// Before the frame is drawn: the debug overlay, when on, into `overlay`, with the previous
    /// frame's figures (this frame's are not known yet).
    void drawOverlay(engine::World& world, const engine::Renderer& renderer, int width, int height,
                     engine::DrawList& overlay);
    /// Once the frame `frame` is presented, with its renderer's figures.
    void framePresented(int64_t frame, const FramePhases& t, const engine::RenderStats& stats);
    /// After the last frame: the last-frame stamp, the statistics' summary, the frame log.
    void report(const engine::RenderStats& last);

private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace app
