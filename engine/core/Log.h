// Two kinds of output: the game's own log lines (stdout and the trace) and engine diagnostics (stderr).
#pragma once
#include <string_view>

namespace engine {

class EventSink;

/// Sets where game log lines are recorded as "log TEXT" trace events (may be null).
void setLogEventSink(EventSink* sink);
/// A game log line: printed to standard output and recorded in the trace.
void logGame(std::string_view text);
/// An engine diagnostic: standard error only, never in the trace.
void logDiag(std::string_view text);
/// printf-style engine diagnostic.
void logDiagf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
/// Silences diagnostics (tests that provoke them on purpose).
void setDiagQuiet(bool quiet);

} // namespace engine
