// libFuzzer target for the input script parser. Any bytes must either parse or be refused with
// one printable line "FILE:LINE: error: ..."; a parsed script must keep its events in frame order
// and replay into the input service without trouble.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"

namespace {

[[noreturn]] void fault(const char* what, const std::string& detail) {
    std::fprintf(stderr, "input script fuzz: %s: %s\n", what, detail.c_str());
    std::abort();
}

void check(bool ok, const char* what) {
    if (!ok) fault(what, "");
}

constexpr std::string_view kName = "fuzz.txt";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (engine::setDiagQuiet(true), true);
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::InputScript script;
    try {
        script = engine::InputScript::parse(text, kName);
    } catch (const engine::InputScriptError& e) {
        const std::string m = e.what();
        if (m.rfind(std::string(kName) + ":", 0) != 0 || m.find(": error: ") == std::string::npos)
            fault("message not in the FILE:LINE: error: shape", m);
        for (char c : m)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
                fault("message carries an unprintable byte", m);
        // The line number must name a line of the input.
        size_t lines = 1;
        for (char c : text) lines += c == '\n';
        const unsigned long line = std::strtoul(m.c_str() + kName.size() + 1, nullptr, 10);
        if (line < 1 || line > lines) fault("message names a line outside the input", m);
        return 0;
    } catch (const std::exception& e) {
        fault("exception other than InputScriptError", e.what());
    }

    const int64_t last = script.lastFrame();
    check(last >= 0 && last <= engine::InputScript::kMaxFrame, "last frame out of range");
    check((script.eventCount() == 0) == (last == 0), "empty script with a last frame, or the reverse");

    // Replay the first frames: key and pointer events latch without trouble, and every click and
    // call reported for a frame belongs to it.
    engine::Input input;
    for (int64_t frame = 1; frame <= last && frame <= 4096; ++frame) {
        script.apply(frame, input);
        input.beginFrame();
        for (const auto& c : script.clicksAt(frame))
            check(c.frame == frame && !c.name.empty(), "click at the wrong frame");
        for (const auto& c : script.callsAt(frame))
            check(c.frame == frame && !c.component.empty() && !c.operation.empty(), "call at the wrong frame");
        const glm::vec2 p = input.pointerPosition();
        check(std::isfinite(p.x) && std::isfinite(p.y), "pointer position not finite");
    }
    check(script.clicksAt(0).empty() && script.callsAt(0).empty(), "events before the first frame");
    check(script.clicksAt(last + 1).empty() && script.callsAt(last + 1).empty(), "events after the last frame");
    return 0;
}
