// Input latching: events queue between frames; beginFrame turns them into this frame's edges.
#include "engine/input/Input.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/input/InputRecorder.h"

namespace engine {

Input::Input() {
    m_queue.reserve(kMaxQueued);
    m_fingersDown.reserve(16);
}

void Input::queue(const Event& e) {
    if (m_queue.size() >= kMaxQueued) {
        // A stalled frame cannot make the queue grow without bound; later events are dropped.
        if (!m_overflowReported) logDiag("input: event queue full, dropping events until the next frame");
        m_overflowReported = true;
        return;
    }
    m_queue.push_back(e);
}

void Input::keyEvent(Key k, bool down) {
    if (k >= Key::Count) return;
    if (m_recorder) m_recorder->key(k, down);
    queue({Event::KeyEv, down, uint8_t(k), TouchPhase::Down, 0, {}});
}

void Input::mouseButton(int button, bool down, glm::vec2 pos) {
    if (!validButton(button)) return;
    if (m_recorder) m_recorder->mouseButton(button, down, pos);
    queue({Event::MouseButtonEv, down, uint8_t(button), TouchPhase::Down, 0, pos});
}

void Input::mouseMove(glm::vec2 pos) {
    if (m_recorder) m_recorder->mouseMove(pos);
    queue({Event::MouseMoveEv, false, 0, TouchPhase::Move, 0, pos});
}

void Input::touch(int64_t finger, TouchPhase phase, glm::vec2 pos) {
    if (m_recorder) m_recorder->touch(finger, phase, pos);
    queue({Event::TouchEv, phase == TouchPhase::Down, 0, phase, finger, pos});
}

void Input::padButton(PadButton b, bool down) {
    if (b >= PadButton::Count) return;
    if (m_recorder) m_recorder->padButton(b, down);
    queue({Event::PadButtonEv, down, uint8_t(b), TouchPhase::Down, 0, {}});
}

void Input::padStickMove(glm::vec2 pos) {
    if (!(pos.x == pos.x) || !(pos.y == pos.y)) pos = glm::vec2(0.0f); // NaN from a broken driver
    pos = glm::clamp(pos, glm::vec2(-1.0f), glm::vec2(1.0f));
    if (m_recorder) m_recorder->padStick(pos);
    queue({Event::PadStickEv, false, 0, TouchPhase::Move, 0, pos});
}

void Input::padConnection(bool connected) { queue({Event::PadConnectEv, connected, 0, TouchPhase::Down, 0, {}}); }

// A push counts past half way; it ends only once the stick is back inside a quarter, so a stick
// resting near the threshold does not flicker into a second push.
void Input::stickMoved(glm::vec2 pos) {
    constexpr float kPush = 0.5f, kCentre = 0.25f;
    m_stick = pos;
    float ax = pos.x < 0 ? -pos.x : pos.x, ay = pos.y < 0 ? -pos.y : pos.y;
    bool anyHeld = false;
    for (const Button& b : m_stickDir) anyHeld = anyHeld || b.held;
    if (anyHeld) {
        if (ax < kCentre && ay < kCentre)
            for (Button& b : m_stickDir) release(b);
        return;
    }
    if (ax < kPush && ay < kPush) return;
    StickDirection d = ax >= ay ? (pos.x < 0 ? StickDirection::Left : StickDirection::Right)
                                : (pos.y < 0 ? StickDirection::Down : StickDirection::Up);
    if (press(m_stickDir[size_t(d)])) m_anyDown = true;
}

void Input::releasePad() {
    for (Button& b : m_pad) release(b);
    for (Button& b : m_stickDir) release(b);
    m_stick = glm::vec2(0.0f);
}

void Input::releaseAll() {
    if (m_recorder) m_recorder->releaseAll();
    queue({Event::ReleaseAllEv, false, 0, TouchPhase::Up, 0, {}});
}

// Clears the previous frame's edges and applies a release that was held back for this frame.
void Input::latchStart(Button& b) {
    b.down = b.up = false;
    b.pressedThisFrame = false;
    if (b.releasePending) {
        b.releasePending = false;
        b.held = false;
        b.up = true;
    }
}

// Notes a button that has (or may have) an edge for the next latch; the pointer is latched every
// frame anyway.
void Input::listEdge(Button& b) {
    if (b.listed || &b == &m_pointer) return;
    b.listed = true;
    m_edged[m_edgedCount++] = &b;
}

// Returns true when this is a new press.
bool Input::press(Button& b) {
    listEdge(b);
    if (b.releasePending) {
        // Pressed, released and pressed again within one batch: it simply stays held.
        b.releasePending = false;
        return false;
    }
    if (b.held) return false;
    b.held = true;
    b.down = true;
    b.pressedThisFrame = true;
    return true;
}

void Input::release(Button& b) {
    if (!b.held || b.releasePending) return;
    listEdge(b);
    if (b.pressedThisFrame) {
        // The frame that sees the press must also see it held; the release shows next frame.
        b.releasePending = true;
        return;
    }
    b.held = false;
    b.up = true;
}

void Input::pointerPress(Source s, int64_t finger, glm::vec2 pos) {
    if (m_pointerSource != Source::None && m_pointerSource != s) return; // another source owns it
    if (m_pointerSource == s && s == Source::Touch && finger != m_pointerFinger) return;
    bool wasPending = m_pointer.releasePending;
    if (m_pointer.held && !wasPending) return;
    m_pointerSource = s;
    m_pointerFinger = finger;
    m_pointerPos = pos;
    if (press(m_pointer) || wasPending) m_pointerDownPos = pos;
}

void Input::pointerRelease(Source s, int64_t finger, glm::vec2 pos) {
    if (m_pointerSource != s) return;
    if (s == Source::Touch && finger != m_pointerFinger) return;
    if (m_pointer.releasePending) return;
    m_pointerPos = pos;
    release(m_pointer);
    if (!m_pointer.releasePending) m_pointerSource = Source::None;
}

void Input::beginFrame() {
    // Only listed buttons have edges to clear or a release to apply; one that goes up now is listed
    // again, its edge cleared next frame.
    const size_t edged = m_edgedCount;
    m_edgedCount = 0;
    for (size_t i = 0; i < edged; ++i) {
        Button& b = *m_edged[i];
        b.listed = false;
        latchStart(b);
        if (b.up) listEdge(b);
    }
    bool pointerWasPending = m_pointer.releasePending;
    latchStart(m_pointer);
    if (pointerWasPending) m_pointerSource = Source::None;
    m_anyDown = false;
    m_padLost = false;
    m_overflowReported = false;

    for (const Event& e : m_queue) {
        switch (e.kind) {
        case Event::KeyEv:
            if (e.down) {
                if (press(m_keys[e.code])) m_anyDown = true;
            } else {
                release(m_keys[e.code]);
            }
            break;
        case Event::MouseButtonEv:
            if (e.down) {
                if (press(m_buttons[e.code])) m_anyDown = true;
                if (e.code == 0) pointerPress(Source::Mouse, 0, e.pos);
            } else {
                release(m_buttons[e.code]);
                if (e.code == 0) pointerRelease(Source::Mouse, 0, e.pos);
            }
            break;
        case Event::MouseMoveEv:
            // The mouse hovers: its position is the pointer's unless a touch owns the pointer.
            if (m_pointerSource != Source::Touch) m_pointerPos = e.pos;
            break;
        case Event::TouchEv:
            if (e.phase == TouchPhase::Down) {
                if (std::find(m_fingersDown.begin(), m_fingersDown.end(), e.finger) == m_fingersDown.end()) {
                    if (m_fingersDown.size() < m_fingersDown.capacity()) m_fingersDown.push_back(e.finger);
                    m_anyDown = true;
                }
                if (m_pointerSource == Source::None ||
                    (m_pointerSource == Source::Touch && m_pointer.releasePending && e.finger == m_pointerFinger))
                    pointerPress(Source::Touch, e.finger, e.pos);
            } else if (e.phase == TouchPhase::Move) {
                if (m_pointerSource == Source::Touch && e.finger == m_pointerFinger) m_pointerPos = e.pos;
            } else {
                auto it = std::find(m_fingersDown.begin(), m_fingersDown.end(), e.finger);
                if (it != m_fingersDown.end()) m_fingersDown.erase(it);
                pointerRelease(Source::Touch, e.finger, e.pos);
            }
            break;
        case Event::PadButtonEv:
            if (e.down) {
                if (press(m_pad[e.code])) m_anyDown = true;
            } else {
                release(m_pad[e.code]);
            }
            break;
        case Event::PadStickEv: stickMoved(e.pos); break;
        case Event::PadConnectEv:
            if (e.down) {
                ++m_padCount;
            } else if (m_padCount > 0 && --m_padCount == 0) {
                releasePad();
                m_padLost = true;
            }
            break;
        case Event::ReleaseAllEv:
            releasePad();
            for (Button& b : m_keys) release(b);
            for (Button& b : m_buttons) release(b);
            if (m_pointerSource != Source::None) {
                release(m_pointer);
                if (!m_pointer.releasePending) m_pointerSource = Source::None;
            }
            m_fingersDown.clear();
            break;
        }
    }
    m_queue.clear();
}

} // namespace engine
