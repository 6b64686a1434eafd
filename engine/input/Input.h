// The input service: events queued by a backend or a script between frames, latched into one
// state per frame by beginFrame() (phase 1 of the frame).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/input/Key.h"
#include "engine/input/Pad.h"

namespace engine {

class InputRecorder;

/// Phase of a touch event.
enum class TouchPhase : uint8_t { Down, Move, Up };

/// Keys, mouse buttons and the primary pointer for the current frame. Went down / held / went up
/// hold for the whole frame. A press released before the frame that sees it still counts as went
/// down and held in that frame; the release shows in the next frame.
class Input {
public:
    /// Number of mouse buttons tracked (0 left, 1 right, 2 middle, ...).
    static constexpr int kMouseButtons = 5;

    Input();
    Input(const Input&) = delete; // keeps pointers to its own buttons
    Input& operator=(const Input&) = delete;

    // Reading side (game code), valid for the whole frame.
    /// The key is held this frame.
    bool getKey(Key k) const { return m_keys[idx(k)].held; }
    /// The key went down this frame.
    bool getKeyDown(Key k) const { return m_keys[idx(k)].down; }
    /// The key went up this frame.
    bool getKeyUp(Key k) const { return m_keys[idx(k)].up; }
    /// Any key, mouse button or touch went down this frame.
    bool anyKeyDown() const { return m_anyDown; }
    /// Mouse button held / went down / went up this frame (out-of-range buttons read false).
    bool getMouseButton(int button) const { return validButton(button) && m_buttons[button].held; }
    bool getMouseButtonDown(int button) const { return validButton(button) && m_buttons[button].down; }
    bool getMouseButtonUp(int button) const { return validButton(button) && m_buttons[button].up; }
    /// The primary pointer (mouse button 0, or the first touch until it lifts) went down this frame.
    bool pointerDown() const { return m_pointer.down; }
    /// The primary pointer is held this frame.
    bool pointerHeld() const { return m_pointer.held; }
    /// The primary pointer went up this frame.
    bool pointerUp() const { return m_pointer.up; }
    /// Primary pointer position in pixels, origin bottom-left; the last position stays after release.
    glm::vec2 pointerPosition() const { return m_pointerPos; }
    /// Where the primary pointer was when it last went down (pixels, bottom-left origin).
    glm::vec2 pointerDownPosition() const { return m_pointerDownPos; }
    /// Gamepad button held / went down / went up this frame (any connected pad).
    bool getPadButton(PadButton b) const { return m_pad[padIdx(b)].held; }
    bool getPadButtonDown(PadButton b) const { return m_pad[padIdx(b)].down; }
    bool getPadButtonUp(PadButton b) const { return m_pad[padIdx(b)].up; }
    /// The left stick is pushed past half way in that direction (held from the push until it
    /// returns near the centre) / was pushed this frame. The stronger axis decides the direction.
    bool getStick(StickDirection d) const { return m_stickDir[stickIdx(d)].held; }
    bool getStickDown(StickDirection d) const { return m_stickDir[stickIdx(d)].down; }
    /// Left stick position, each axis -1..1, x to the right and y up.
    glm::vec2 padStick() const { return m_stick; }
    /// A gamepad is connected.
    bool padConnected() const { return m_padCount > 0; }
    /// The last connected gamepad went away this frame.
    bool padDisconnected() const { return m_padLost; }

    // Feeding side (backend or script), between frames.
    /// A key changed state.
    void keyEvent(Key k, bool down);
    /// A mouse button changed state at a position (pixels, bottom-left origin).
    void mouseButton(int button, bool down, glm::vec2 pos);
    /// The mouse moved (pixels, bottom-left origin).
    void mouseMove(glm::vec2 pos);
    /// A touch event; the first finger down (until it lifts) is the primary pointer, and while it
    /// is, mouse button 0 events (a touch echoed as a mouse) do not act on the pointer again.
    void touch(int64_t finger, TouchPhase phase, glm::vec2 pos);
    /// A gamepad button changed state.
    void padButton(PadButton b, bool down);
    /// The left stick moved (each axis -1..1, y up); values outside are clamped.
    void padStickMove(glm::vec2 pos);
    /// A gamepad was plugged in (true) or removed (false). Removing the last one releases its
    /// buttons and centres the stick.
    void padConnection(bool connected);
    /// Drops everything held (focus lost): held keys and pointers go up in the next frame.
    void releaseAll();
    /// Latches this frame's state from the events queued since the last call.
    void beginFrame();
    /// Every event fed from now on is also handed to the recorder (null: none).
    void setRecorder(InputRecorder* recorder) { m_recorder = recorder; }

private:
    struct Button {
        bool held = false, down = false, up = false;
        bool pressedThisFrame = false; // went down in the frame being latched
        bool releasePending = false;   // released after a press in the same batch: up next frame
        bool listed = false;           // in m_edged
    };
    enum class Source : uint8_t { None, Mouse, Touch };
    struct Event {
        enum Kind : uint8_t {
            KeyEv,
            MouseButtonEv,
            MouseMoveEv,
            TouchEv,
            ReleaseAllEv,
            PadButtonEv,
            PadStickEv,
            PadConnectEv
        } kind;
        bool down;
        uint8_t code; // key or button
        TouchPhase phase;
        int64_t finger;
        glm::vec2 pos;
    };
    static constexpr size_t kMaxQueued = 1024;

    static size_t idx(Key k) { return k < Key::Count ? size_t(k) : 0; }
    static bool validButton(int b) { return b >= 0 && b < kMouseButtons; }
    static size_t padIdx(PadButton b) { return b < PadButton::Count ? size_t(b) : 0; }
    static size_t stickIdx(StickDirection d) { return d < StickDirection::Count ? size_t(d) : 0; }
    void stickMoved(glm::vec2 pos);
    void releasePad();
    void queue(const Event& e);
    bool press(Button& b);
    void release(Button& b);
    static void latchStart(Button& b);
    void listEdge(Button& b);
    void pointerPress(Source s, int64_t finger, glm::vec2 pos);
    void pointerRelease(Source s, int64_t finger, glm::vec2 pos);

    std::array<Button, size_t(Key::Count)> m_keys{};
    std::array<Button, kMouseButtons> m_buttons{};
    Button m_pointer{};
    Source m_pointerSource = Source::None;
    int64_t m_pointerFinger = 0;
    glm::vec2 m_pointerPos{0.0f};
    glm::vec2 m_pointerDownPos{0.0f};
    bool m_anyDown = false;
    std::array<Button, size_t(PadButton::Count)> m_pad{};
    std::array<Button, size_t(StickDirection::Count)> m_stickDir{};
    glm::vec2 m_stick{0.0f};
    int m_padCount = 0;
    bool m_padLost = false;
    // Every button but the pointer with an edge or a release held back: the only ones the next
    // beginFrame has to latch (a frame need not walk every key).
    static constexpr size_t kEdgeButtons =
        size_t(Key::Count) + kMouseButtons + size_t(PadButton::Count) + size_t(StickDirection::Count);
    std::array<Button*, kEdgeButtons> m_edged{};
    size_t m_edgedCount = 0;
    std::vector<Event> m_queue;
    std::vector<int64_t> m_fingersDown; // fingers currently touching
    bool m_overflowReported = false;
    InputRecorder* m_recorder = nullptr;
};

} // namespace engine
