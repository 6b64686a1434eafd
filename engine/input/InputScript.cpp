// Input script parser. Every check reports "FILE:LINE: error: ..." and never trusts the bytes:
// scripts are hand-written and also fuzzed.
#include "engine/input/InputScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <unordered_set>

#include "engine/core/NumberText.h"
#include "engine/input/Input.h"

namespace engine {

namespace {

// A token quoted for a message: printable ASCII as is, anything else as \xNN, cut at 40 bytes.
std::string quoted(std::string_view s) {
    std::string out = "'";
    // The cut counts input bytes, not output characters, so 40 unprintable bytes become 160
    // characters of escapes before the dots and quotes are added.
    size_t n = std::min<size_t>(s.size(), 40);
    for (size_t i = 0; i < n; ++i) {
        // Going through unsigned char keeps a byte such as 0xff at 255. With a signed char it
        // would be negative, pass as a control character and print with extra hex digits.
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7f) {
            out.push_back(char(c));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    if (s.size() > n) out += "...";
    out += "'";
    return out;
}

// Cursor over the command part of one line. Each read takes text off the front of m_rest, so the
// Reader methods must ask for fields in the order they are written. The file name and the text are
// views, so the buffers behind them must outlive the parser and the tokens it returns.
class LineParser {
public:
    LineParser(std::string_view file, size_t line, std::string_view text) : m_file(file), m_line(line), m_rest(text) {}

    // Throwing abandons the whole parse, so the first bad line ends it and callers need no error
    // return to check. Being noreturn, it also lets code after a failed check rely on the value
    // being good.
    [[noreturn]] void fail(const std::string& what) const {
        throw InputScriptError(std::string(m_file) + ":" + std::to_string(m_line) + ": error: " + what);
    }
    static bool isSpace(char c) { return c == ' ' || c == '\t'; }
    void skipSpace() {
        while (!m_rest.empty() && isSpace(m_rest.front())) m_rest.remove_prefix(1);
    }
    bool atEnd() {
        skipSpace();
        return m_rest.empty();
    }
    // Returns an empty view at the end of the line instead of failing; need() turns that into an
    // error for required fields.
    std::string_view token() {
        skipSpace();
        size_t n = 0;
        while (n < m_rest.size() && !isSpace(m_rest[n])) ++n;
        std::string_view t = m_rest.substr(0, n);
        m_rest.remove_prefix(n);
        return t;
    }
    std::string_view need(const char* what) {
        std::string_view t = token();
        if (t.empty()) fail(std::string("missing ") + what);
        return t;
    }
    // Takes everything left as one field, keeping inner spaces: "  Start  Game " gives "Start
    // Game". The parser is at its end afterwards.
    std::string_view restTrimmed() {
        skipSpace();
        std::string_view r = m_rest;
        while (!r.empty() && isSpace(r.back())) r.remove_suffix(1);
        m_rest = {};
        return r;
    }
    void expectEnd() {
        if (!atEnd()) fail("unexpected " + quoted(token()) + " at the end of the line");
    }

    int64_t frame() {
        std::string_view t = need("frame number");
        int64_t v = 0;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        // Overflow is tested first because from_chars leaves v unchanged then, and the general
        // message below would wrongly say that the text is not a number.
        if (ec == std::errc::result_out_of_range) fail("frame number " + quoted(t) + " is out of range");
        // from_chars stops at the first character it cannot use, so "12x" parses as 12 with p on
        // the x. Comparing p with the end of the token rejects such tails.
        if (ec != std::errc() || p != t.data() + t.size()) fail("expected a frame number, found " + quoted(t));
        // A minus sign is accepted by from_chars, so "-5" gets this far and is refused here. Later
        // code relies on frames being at least 1: lastFrame() returns 0 for an empty script.
        if (v < 1) fail("frame number " + quoted(t) + " is below 1 (the first frame is 1)");
        if (v > InputScript::kMaxFrame)
            fail("frame number " + quoted(t) + " is beyond " + std::to_string(InputScript::kMaxFrame));
        return v;
    }
    // Hands the token back through t so that callers can quote the text as written when their own
    // range check fails.
    double number(const char* axis, std::string_view& t) {
        t = need(axis);
        double v = 0;
        // The finite check matters to the callers: a NaN compares false with both limits in
        // stickAxis() and with the maximum in coordinate(), so it would pass their range tests.
        if (!parseDouble(t, v) || !std::isfinite(v))
            fail(std::string("expected a number for ") + axis + ", found " + quoted(t));
        return v;
    }
    float coordinate(const char* axis) {
        std::string_view t;
        double v = number(axis, t);
        if (std::fabs(v) > InputScript::kMaxCoordinate)
            fail(std::string(axis) + " " + quoted(t) + " is out of range (at most 1000000 pixels)");
        return float(v);
    }
    // A stick axis: -1 (left or down) to 1 (right or up).
    float stickAxis(const char* axis) {
        std::string_view t;
        double v = number(axis, t);
        if (v < -1.0 || v > 1.0) fail(std::string("stick ") + axis + " " + quoted(t) + " is out of range (-1 to 1)");
        return float(v);
    }

private:
    std::string_view m_file;
    size_t m_line;
    std::string_view m_rest;
};

// Accepts ASCII letters, digits and underscores, 1 to 128 characters, with no digit in front. The
// letter ranges are spelled out, so the result does not depend on the locale.
bool isIdentifier(std::string_view s) {
    if (s.empty() || s.size() > 128) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (i > 0 && c >= '0' && c <= '9');
        if (!ok) return false;
    }
    return true;
}

// Finds the run of entries with this frame by two binary searches, so v must already be sorted by
// frame. With frames 1, 3, 3, 7, asking for 3 gives indices 1 to 2, and asking for 5 gives an
// empty span. The span points into v and is valid only while v keeps its storage.
template <class T> std::span<const T> framesOf(const std::vector<T>& v, int64_t frame) {
    auto lo = std::lower_bound(v.begin(), v.end(), frame, [](const T& e, int64_t f) { return e.frame < f; });
    auto hi = std::upper_bound(lo, v.end(), frame, [](int64_t f, const T& e) { return f < e.frame; });
    return {v.data() + (lo - v.begin()), size_t(hi - lo)};
}

// The sort must be stable: a key down and a key up in the same frame have equal sort keys, and
// swapping them would change what the input service sees.
template <class T> void sortByFrame(std::vector<T>& v) {
    std::stable_sort(v.begin(), v.end(), [](const T& a, const T& b) { return a.frame < b.frame; });
}

} // namespace

namespace {

// The command part of one line: the line without its comment, after the length and control
// character checks.
std::string_view commandOf(std::string_view line, std::string_view fileName, size_t lineNo) {
    // Built only for its fail(), which adds the file name and line number to the messages below.
    LineParser p(fileName, lineNo, line);
    // Measured before the comment is cut off, so a long comment counts towards the limit too.
    if (line.size() > InputScript::kMaxLine)
        p.fail("line is longer than " + std::to_string(InputScript::kMaxLine) + " characters");
    size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    // Runs after the cut, so control characters inside a comment are let through. Bytes from 0x80
    // up also pass, which allows UTF-8 in element names.
    for (char c : line) {
        unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", u);
            p.fail(std::string("control character ") + buf + " in the line (not a text script?)");
        }
    }
    return line;
}

} // namespace

// Reads the lines of one script into it, one verb at a time.
struct InputScript::Reader {
    // The script being filled, owned by parse(). Its lists stay in file order until finish() sorts
    // them, so the frame lookups must not be used before that.
    InputScript& s;
    std::unordered_set<int64_t> stepFrames; // frames that have a dt line

    void line(LineParser& p) {
        // Blank lines and lines holding only a comment arrive here with nothing left and are
        // skipped.
        if (p.atEnd()) return;
        int64_t frame = p.frame();
        std::string_view verb = p.need("verb after the frame number");
        if (verb == "key")
            key(p, frame);
        else if (verb == "pointer")
            pointer(p, frame);
        else if (verb == "pad")
            pad(p, frame);
        else if (verb == "click")
            click(p, frame);
        else if (verb == "call")
            call(p, frame);
        else if (verb == "dt")
            step(p, frame);
        else if (verb == "pause")
            pause(p, frame);
        else
            p.fail("unknown verb " + quoted(verb) + " (expected key, pointer, pad, click, call, dt or pause)");
    }

    void key(LineParser& p, int64_t frame) {
        std::string_view dir = p.need("'down' or 'up' after 'key'");
        bool down = dir == "down";
        if (!down && dir != "up") p.fail("expected 'down' or 'up' after 'key', found " + quoted(dir));
        std::string_view name = p.need("key name");
        Key k = keyFromName(name);
        if (k == Key::Count) p.fail("unknown key " + quoted(name));
        p.expectEnd();
        // Key::Count, refused above as an unknown name, is what pointer and pad events store in
        // this field to mean no key.
        s.m_events.push_back({down ? Event::KeyDown : Event::KeyUp, frame, k, {}});
    }

    void pointer(LineParser& p, int64_t frame) {
        std::string_view what = p.need("'down', 'move' or 'up' after 'pointer'");
        if (what == "down" || what == "move") {
            float x = p.coordinate("x");
            float y = p.coordinate("y");
            p.expectEnd();
            s.m_events.push_back({what == "down" ? Event::PointerDown : Event::PointerMove, frame, Key::Count, {x, y}});
        } else if (what == "up") {
            p.expectEnd();
            // The position is left at zero here because lines may be out of frame order; finish()
            // fills it in once the events are sorted.
            s.m_events.push_back({Event::PointerUp, frame, Key::Count, {}});
        } else {
            p.fail("expected 'down', 'move' or 'up' after 'pointer', found " + quoted(what));
        }
    }

    void pad(LineParser& p, int64_t frame) {
        std::string_view what = p.need("'button' or 'stick' after 'pad'");
        if (what == "button") {
            std::string_view name = p.need("pad button name");
            PadButton b = padButtonFromName(name);
            if (b == PadButton::Count)
                p.fail("unknown pad button " + quoted(name) +
                       " (expected south, east, west, north, start, back, dpup, dpdown, dpleft or dpright)");
            std::string_view dir = p.need("'down' or 'up' after the pad button");
            bool down = dir == "down";
            if (!down && dir != "up") p.fail("expected 'down' or 'up' after the pad button, found " + quoted(dir));
            p.expectEnd();
            s.m_events.push_back({down ? Event::PadDown : Event::PadUp, frame, Key::Count, {}, b});
        } else if (what == "stick") {
            float x = p.stickAxis("x");
            float y = p.stickAxis("y");
            p.expectEnd();
            // The stick shares the pos field with the pointer, but holds axis values from -1 to 1
            // instead of pixels. finish() leaves this kind out when it tracks the pointer.
            s.m_events.push_back({Event::PadStick, frame, Key::Count, {x, y}});
        } else {
            p.fail("expected 'button' or 'stick' after 'pad', found " + quoted(what));
        }
    }

    void click(LineParser& p, int64_t frame) {
        // Takes the rest of the line because element names may contain spaces. A name cannot
        // contain '#', since commandOf() has already cut the line there.
        std::string_view name = p.restTrimmed();
        if (name.empty()) p.fail("missing element name after 'click'");
        s.m_clicks.push_back({frame, std::string(name)});
    }

    void call(LineParser& p, int64_t frame) {
        std::string_view target = p.need("COMPONENT.OPERATION after 'call'");
        p.expectEnd();
        size_t dot = target.find('.');
        // Splits at the first dot: "Door.open" gives "Door" and "open", while "a.b.c" fails
        // because "b.c" is not an identifier. The npos test must come first, since npos + 1 wraps
        // to 0 and a target without a dot would otherwise be taken as both halves.
        if (dot == std::string_view::npos || !isIdentifier(target.substr(0, dot)) ||
            !isIdentifier(target.substr(dot + 1)))
            p.fail("expected COMPONENT.OPERATION after 'call', found " + quoted(target));
        s.m_calls.push_back({frame, std::string(target.substr(0, dot)), std::string(target.substr(dot + 1))});
    }

    void step(LineParser& p, int64_t frame) {
        std::string_view t = p.need("seconds after 'dt'");
        double v = 0;
        if (!parseDouble(t, v) || !std::isfinite(v)) p.fail("expected seconds after 'dt', found " + quoted(t));
        // The window's steps are clamped to 1/3 s; a fixed step may be up to 1 s and, as --dt,
        // no less than a microsecond.
        if (v < kMinStep || v > 1) p.fail("dt " + quoted(t) + " is out of range (1e-06 to 1 second)");
        p.expectEnd();
        // insert() reports false when the frame is already in the set. Duplicates are refused
        // because stepAt() reads just one entry per frame. Clicks, calls and pauses may repeat
        // within a frame.
        if (!stepFrames.insert(frame).second) p.fail("a second dt for frame " + std::to_string(frame));
        s.m_steps.push_back({frame, v});
    }

    void pause(LineParser& p, int64_t frame) {
        p.expectEnd();
        s.m_pauses.push_back({frame});
    }

    // Every list in frame order (file order within a frame); 'pointer up' lifts where the pointer
    // last was, in frame order.
    void finish() {
        // Events must be sorted before the loop below, which walks them in time order. Down at 10
        // 20 in frame 5, move to 30 40 in frame 7 and up in frame 9 lift at 30 40, whatever order
        // the lines had in the file. An up with no earlier pointer event lifts at 0, 0.
        sortByFrame(s.m_events);
        sortByFrame(s.m_clicks);
        sortByFrame(s.m_calls);
        sortByFrame(s.m_steps);
        sortByFrame(s.m_pauses);
        glm::vec2 last{0.0f};
        for (Event& e : s.m_events) {
            if (e.kind == Event::PointerUp)
                e.pos = last;
            else if (e.kind == Event::PointerDown || e.kind == Event::PointerMove)
                last = e.pos;
        }
    }
};

InputScript InputScript::parse(std::string_view text, std::string_view fileName) {
    InputScript s;
    // Checked here as well as in load(), since text can also be passed in directly. The shift
    // turns bytes into MiB: 16 << 20 prints as 16.
    if (text.size() > kMaxBytes)
        throw InputScriptError(std::string(fileName) + ":1: error: script is larger than " +
                               std::to_string(kMaxBytes >> 20) + " MiB");
    Reader reader{s, {}};
    size_t lineNo = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        ++lineNo;
        size_t end = text.find('\n', pos);
        // The last line may lack a newline. Then pos becomes size + 1 and the loop ends; a final
        // newline likewise adds no empty line.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Drops the carriage return of a CRLF ending, which commandOf() would otherwise refuse as
        // a control character.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        LineParser p(fileName, lineNo, commandOf(line, fileName, lineNo));
        reader.line(p);
    }
    reader.finish();
    return s;
}

InputScript InputScript::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputScriptError(path + ":1: error: cannot open the input script");
    std::string text;
    char buf[65536];
    // The last chunk is usually short: read() then reports failure but gcount() is above 0, so its
    // bytes are still taken. The next read() yields 0 and ends the loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, size_t(in.gcount()));
        // Tested after each chunk, so reading an oversized or endless input stops at most one
        // buffer past the limit.
        if (text.size() > kMaxBytes)
            throw InputScriptError(path + ":1: error: script is larger than " + std::to_string(kMaxBytes >> 20) +
                                   " MiB");
    }
    // The loop ends in the same way at the end of the file and on a read error; bad() tells the
    // error apart, so a partly read script is not parsed as a whole one.
    if (in.bad()) throw InputScriptError(path + ":1: error: cannot read the input script");
    return parse(text, path);
}

void InputScript::apply(int64_t frame, Input& input) const {
    for (const Event& e : framesOf(m_events, frame)) {
        switch (e.kind) {
        case Event::KeyDown: input.keyEvent(e.key, true); break;
        case Event::KeyUp: input.keyEvent(e.key, false); break;
        // The script's pointer is fed as mouse button 0.
        case Event::PointerDown: input.mouseButton(0, true, e.pos); break;
        case Event::PointerMove: input.mouseMove(e.pos); break;
        case Event::PointerUp: input.mouseButton(0, false, e.pos); break;
        case Event::PadDown: input.padButton(e.pad, true); break;
        case Event::PadUp: input.padButton(e.pad, false); break;
        case Event::PadStick: input.padStickMove(e.pos); break;
        }
    }
}

std::span<const InputScript::Click> InputScript::clicksAt(int64_t frame) const { return framesOf(m_clicks, frame); }

std::span<const InputScript::Call> InputScript::callsAt(int64_t frame) const { return framesOf(m_calls, frame); }

double InputScript::stepAt(int64_t frame, double fallback) const {
    std::span<const Step> s = framesOf(m_steps, frame);
    // The reader allows one dt per frame, so front() is the only entry.
    return s.empty() ? fallback : s.front().seconds;
}

bool InputScript::pausesAt(int64_t frame) const { return !framesOf(m_pauses, frame).empty(); }

// Each list is sorted by frame, so its last entry has its highest frame, and the answer is the
// largest of these five.
int64_t InputScript::lastFrame() const {
    int64_t f = 0;
    if (!m_events.empty()) f = std::max(f, m_events.back().frame);
    if (!m_clicks.empty()) f = std::max(f, m_clicks.back().frame);
    if (!m_calls.empty()) f = std::max(f, m_calls.back().frame);
    if (!m_steps.empty()) f = std::max(f, m_steps.back().frame);
    if (!m_pauses.empty()) f = std::max(f, m_pauses.back().frame);
    return f;
}

} // namespace engine
