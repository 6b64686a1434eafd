// The input of a session from all its sources (the --input script, the autopilot), fed to the
// input service before each frame, and the --record replay of everything the session was given.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/AppSetup.h"
#include "engine/input/InputRecorder.h"
#include "engine/input/InputScript.h"
#include "game/autopilot/Autopilot.h"

namespace app {

class SessionInput {
public:
    /// Loads the script and sets up the autopilot and the recorder; stops with 2 on a bad script.
    Exit init(AppContext& ctx, bool windowed);
    /// Feeds the input of `frame` (before that frame's Input::beginFrame): script events, clicks
    /// and calls, and the autopilot's commands.
    void feed(AppContext& ctx, int64_t frame);
    /// The level pauses for something that is not an input event (focus lost, the window hidden,
    /// a pad unplugged, the app sent to the background): recorded as a `pause` line.
    void systemPause(AppContext& ctx);
    /// The last frame of the --input script (0 without one).
    int64_t scriptEnd() const { return m_script.lastFrame(); }
    /// The time step of `frame`: the one a replay recorded, else `fallback`.
    double stepFor(int64_t frame, double fallback) const;
    /// The step used for the frame about to run (recorded when it is not the fixed default).
    void stepUsed(AppContext& ctx, double dt);
    /// The autopilot has finished its level (completed or failed).
    bool autopilotDone() const { return m_autopilot && m_autopilot->finished(); }
    /// Writes the replay (--record) and the autopilot's report and contact replays; stops with 1
    /// when the replay cannot be written.
    Exit finish(AppContext& ctx);

private:
    engine::InputScript m_script;
    std::unique_ptr<game::Autopilot> m_autopilot;
    std::vector<game::Autopilot::Command> m_commands;
    std::unique_ptr<engine::InputRecorder> m_recorder;
    bool m_windowed = false;
};

} // namespace app
