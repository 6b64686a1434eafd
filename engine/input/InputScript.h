// Scripted input for both runners (--input FILE): one event a line, "FRAME VERB ARGS", '#' starts a
// comment. Key and pointer events feed the Input service; clicks and calls are handed to the app.
#pragma once
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/input/Key.h"
#include "engine/input/Pad.h"

namespace engine {

class Input;

/// A bad script: the message is one line, "FILE:LINE: error: what was wrong".
class InputScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A parsed input script. Frames count like the world's frameCount: the first frame is 1.
class InputScript {
public:
    /// `click NAME`: press and release over the centre of the named UI element in that frame.
    struct Click {
        int64_t frame;
        std::string name;
    };
    /// `call COMPONENT.OPERATION`: invoke a bound operation, as a button would.
    struct Call {
        int64_t frame;
        std::string component;
        std::string operation;
    };

    /// `dt SECONDS`: the time step of that frame (a recorded window session's varying steps).
    struct Step {
        int64_t frame;
        double seconds;
    };

    /// `pause`: the level was paused by something that is not an input event (the window lost
    /// focus or was hidden, a pad was unplugged, the app went to the background).
    struct Pause {
        int64_t frame;
    };

    /// Smallest `dt` accepted, seconds: the floor of --dt.
    static constexpr double kMinStep = 1e-6;
    /// Largest frame number accepted.
    static constexpr int64_t kMaxFrame = 1'000'000'000;
    /// Largest pointer coordinate magnitude accepted, pixels.
    static constexpr double kMaxCoordinate = 1'000'000;
    /// Longest line and largest script accepted.
    static constexpr size_t kMaxLine = 4096;
    static constexpr size_t kMaxBytes = 16u << 20;

    /// Parses a script; throws InputScriptError naming fileName and the line.
    static InputScript parse(std::string_view text, std::string_view fileName);
    /// Reads and parses a file; throws InputScriptError when it cannot be read or is bad.
    static InputScript load(const std::string& path);

    /// Feeds the key and pointer events of a frame to the input service, in file order.
    /// Call before that frame's Input::beginFrame().
    void apply(int64_t frame, Input& input) const;
    /// The clicks of a frame, in file order.
    std::span<const Click> clicksAt(int64_t frame) const;
    /// The calls of a frame, in file order.
    std::span<const Call> callsAt(int64_t frame) const;
    /// The recorded time step of a frame, or `fallback` when the script gives none.
    double stepAt(int64_t frame, double fallback) const;
    /// The script pauses the running level before this frame.
    bool pausesAt(int64_t frame) const;
    /// The script gives frames their own time steps.
    bool hasSteps() const { return !m_steps.empty(); }
    /// Last frame that has an event (0 when empty).
    int64_t lastFrame() const;
    /// Number of events of every kind.
    size_t eventCount() const {
        return m_events.size() + m_clicks.size() + m_calls.size() + m_steps.size() + m_pauses.size();
    }

private:
    struct Reader;
    struct Event {
        enum Kind : uint8_t { KeyDown, KeyUp, PointerDown, PointerMove, PointerUp, PadDown, PadUp, PadStick } kind;
        int64_t frame;
        Key key;
        glm::vec2 pos;
        PadButton pad = PadButton::Count;
    };
    std::vector<Event> m_events; // sorted by frame, file order within a frame
    std::vector<Click> m_clicks;
    std::vector<Call> m_calls;
    std::vector<Step> m_steps;
    std::vector<Pause> m_pauses;
};

} // namespace engine
