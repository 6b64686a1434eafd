// Game log lines and engine diagnostics.
#include "engine/core/Log.h"

#include <cstdarg>
#include <cstdio>

#include "engine/core/Events.h"

namespace engine {

namespace {
// Game lines go to the attached sink and, with echo on, to standard error; diagnostics go to
// standard error alone unless quieted. The settings are process-wide, and quieting leaves game
// lines unaffected.
EventSink* g_sink = nullptr;
bool g_quiet = false;
bool g_echo = false;
} // namespace

void setGameLogEcho(bool echo) { g_echo = echo; }

// The sink is borrowed, so set this to null before destroying it: logGame calls through the
// pointer.
void setLogEventSink(EventSink* sink) { g_sink = sink; }

void logGame(std::string_view text) {
    if (g_echo) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fputc('\n', stderr);
    }
    if (g_sink) g_sink->emit("log ", text);
}

void logDiag(std::string_view text) {
    if (g_quiet) return;
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

void logDiagf(const char* fmt, ...) {
    if (g_quiet) return;
    // Longer messages are cut to 1023 characters, leaving room for the terminator.
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    logDiag(buf);
}

void setDiagQuiet(bool quiet) { g_quiet = quiet; }

void EventSink::emit(std::string_view prefix, std::string_view text) {
    if (!m_enabled) return;
    std::string e;
    e.reserve(prefix.size() + text.size());
    e.append(prefix).append(text);
    m_events.push_back(std::move(e));
}

} // namespace engine
