// Two kinds of output: the game's own log lines (the trace, and standard error when asked) and
// engine diagnostics (standard error). Standard output is left to what the user asked for.
#pragma once
#include <string_view>

namespace engine {

class EventSink;

/// Sets where game log lines are recorded as "log TEXT" trace events (may be null).
void setLogEventSink(EventSink* sink);
/// A game log line: recorded in the trace, and printed on standard error when echoing is on.
void logGame(std::string_view text);
/// Prints game log lines on standard error too (off by default).
void setGameLogEcho(bool echo);
/// An engine diagnostic: standard error only, never in the trace.
void logDiag(std::string_view text);
/// printf-style engine diagnostic.
void logDiagf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
/// Silences diagnostics (tests that provoke them on purpose).
void setDiagQuiet(bool quiet);

} // namespace engine
