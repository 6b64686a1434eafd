// Records what the input service is fed, by frame, as an input script that replays it: keys,
// the primary pointer (mouse button 0 or the first finger), bound calls and, for sessions whose
// frames vary in length, each frame's time step.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/input/Key.h"
#include "engine/input/Pad.h"

namespace engine {

enum class TouchPhase : uint8_t;

class InputRecorder {
public:
    /// `frame` tells the number of the frame the events being fed now will latch into.
    explicit InputRecorder(std::function<int64_t()> frame) : m_frame(std::move(frame)) {}

    void key(Key k, bool down);
    void mouseButton(int button, bool down, glm::vec2 pos);
    void mouseMove(glm::vec2 pos);
    void touch(int64_t finger, TouchPhase phase, glm::vec2 pos);
    void padButton(PadButton b, bool down);
    void padStick(glm::vec2 pos);
    void releaseAll();
    void call(std::string_view component, std::string_view operation);
    /// The running level was paused by the system (focus lost, window hidden, pad unplugged).
    void pause();
    /// The time step of the frame about to run.
    void step(double dt);

    /// The script: `header` (comment lines) and the events of frames up to `lastFrame`.
    std::string text(std::string_view header, int64_t lastFrame = INT64_MAX) const;
    /// Writes text() to a file; false with a message when it cannot.
    bool write(const std::string& path, std::string_view header, std::string& error,
               int64_t lastFrame = INT64_MAX) const;
    size_t lineCount() const { return m_lines.size(); }

private:
    void line(std::string text);
    void pointerDown(glm::vec2 pos);
    void pointerMove(glm::vec2 pos);
    void pointerUp(glm::vec2 pos);

    struct Line {
        int64_t frame;
        std::string text;
    };
    std::function<int64_t()> m_frame;
    std::vector<Line> m_lines;
    std::vector<Key> m_held;
    std::vector<PadButton> m_padHeld;
    bool m_stickOff = false; // the stick is away from the centre
    bool m_pointerHeld = false;
    bool m_touchOwns = false;
    int64_t m_finger = 0;
    glm::vec2 m_last{0.0f};
    bool m_lastKnown = false;
};

} // namespace engine
