// Input recording in the input script's verbs, so `--input` replays a session exactly.
#include "engine/input/InputRecorder.h"

#include <algorithm>
#include <cstdio>

#include "engine/input/Input.h"

namespace engine {

namespace {
// Enough digits that a float or double reads back to the same value.
std::string number(double v, int digits) {
    // At 17 digits the longest result, such as -1.2345678901234567e-308, takes 24 characters, so
    // 40 leaves room.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}
// Nine significant digits are what a float needs to read back unchanged; step() passes 17 for its
// double.
std::string point(glm::vec2 p) { return number(p.x, 9) + " " + number(p.y, 9); }
} // namespace

// The frame number is taken at the moment of recording; text() relies on these numbers never going
// down.
void InputRecorder::line(std::string text) { m_lines.push_back({m_frame(), std::move(text)}); }

void InputRecorder::key(Key k, bool down) {
    if (k >= Key::Count) return;
    // m_held lists each held key once, so a repeated down adds a line but no second entry, and
    // releaseAll() writes one release per key.
    auto it = std::find(m_held.begin(), m_held.end(), k);
    if (down && it == m_held.end()) m_held.push_back(k);
    if (!down && it != m_held.end()) m_held.erase(it);
    line(std::string("key ") + (down ? "down " : "up ") + keyName(k));
}

void InputRecorder::pointerDown(glm::vec2 pos) {
    m_pointerHeld = true;
    m_last = pos;
    m_lastKnown = true;
    line("pointer down " + point(pos));
}

void InputRecorder::pointerMove(glm::vec2 pos) {
    // Unchanged positions add no line; m_lastKnown lets the first one through even if it equals
    // the initial m_last.
    if (m_lastKnown && pos == m_last) return;
    m_last = pos;
    m_lastKnown = true;
    line("pointer move " + point(pos));
}

void InputRecorder::pointerUp(glm::vec2 pos) {
    // A script's 'pointer up' lifts where the pointer last was.
    pointerMove(pos);
    m_pointerHeld = false;
    line("pointer up");
}

void InputRecorder::mouseButton(int button, bool down, glm::vec2 pos) {
    // Only the primary pointer has a verb; while a finger owns it, mouse echoes do nothing.
    if (button != 0 || m_touchOwns) return;
    // A press while the pointer is already held, or a release while it is not, changes no button
    // state, so only its position is kept.
    if (down && !m_pointerHeld)
        pointerDown(pos);
    else if (!down && m_pointerHeld)
        pointerUp(pos);
    else
        pointerMove(pos);
}

void InputRecorder::mouseMove(glm::vec2 pos) {
    if (!m_touchOwns) pointerMove(pos);
}

void InputRecorder::touch(int64_t finger, TouchPhase phase, glm::vec2 pos) {
    if (phase == TouchPhase::Down) {
        if (m_pointerHeld) return; // a second finger, or the mouse holds the pointer
        m_touchOwns = true;
        m_finger = finger;
        pointerDown(pos);
        return;
    }
    // Moves and lifts of fingers that do not own the pointer leave no trace.
    if (!m_touchOwns || finger != m_finger) return;
    if (phase == TouchPhase::Move) {
        pointerMove(pos);
    } else {
        pointerUp(pos);
        m_touchOwns = false;
    }
}

void InputRecorder::padButton(PadButton b, bool down) {
    if (b >= PadButton::Count) return;
    auto it = std::find(m_padHeld.begin(), m_padHeld.end(), b);
    if (down && it == m_padHeld.end()) m_padHeld.push_back(b);
    if (!down && it != m_padHeld.end()) m_padHeld.erase(it);
    line(std::string("pad button ") + padButtonName(b) + (down ? " down" : " up"));
}

void InputRecorder::padStick(glm::vec2 pos) {
    // Remembers whether the stick is off centre, so releaseAll() writes a centring line only when
    // one is needed.
    m_stickOff = pos != glm::vec2(0.0f);
    line("pad stick " + point(pos));
}

void InputRecorder::releaseAll() {
    // Writes the release as separate lines for each thing still held. Swapping the list out leaves
    // the member empty for the presses that follow.
    std::vector<Key> held;
    held.swap(m_held);
    for (Key k : held) line(std::string("key up ") + keyName(k));
    std::vector<PadButton> padHeld;
    padHeld.swap(m_padHeld);
    for (PadButton b : padHeld) line(std::string("pad button ") + padButtonName(b) + " up");
    if (m_stickOff) padStick(glm::vec2(0.0f));
    if (m_pointerHeld) {
        m_pointerHeld = false;
        // No position comes with this release, so unlike pointerUp() it writes no move first.
        line("pointer up");
    }
    m_touchOwns = false;
}

void InputRecorder::call(std::string_view component, std::string_view operation) {
    line("call " + std::string(component) + "." + std::string(operation));
}

void InputRecorder::pause() { line("pause"); }

void InputRecorder::step(double dt) { line("dt " + number(dt, 17)); }

std::string InputRecorder::text(std::string_view header, int64_t lastFrame) const {
    std::string out(header);
    if (!out.empty() && out.back() != '\n') out += '\n';
    for (const Line& l : m_lines) {
        // Lines are in frame order, so the first later one ends the output: frames 3, 5, 5, 8 with
        // lastFrame 5 give three lines.
        if (l.frame > lastFrame) break;
        out += std::to_string(l.frame);
        out += ' ';
        out += l.text;
        out += '\n';
    }
    return out;
}

bool InputRecorder::write(const std::string& path, std::string_view header, std::string& error,
                          int64_t lastFrame) const {
    const std::string body = text(header, lastFrame);
    // Binary mode keeps '\n' as a single byte on every platform.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = path + ": cannot write the replay";
        return false;
    }
    const bool ok = std::fwrite(body.data(), 1, body.size(), f) == body.size();
    // fclose comes first in the condition so the file is closed even after a short write; it can
    // also fail itself, when buffered data cannot be flushed.
    if (std::fclose(f) != 0 || !ok) {
        error = path + ": cannot write the replay";
        return false;
    }
    return true;
}

} // namespace engine
