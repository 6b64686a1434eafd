// Per-frame event list for the trace: "sound NAME", "log TEXT", "scene NAME", "ad OP", ...
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Collects this frame's events when tracing is on; does nothing (and allocates nothing) when off.
class EventSink {
public:
    /// Turns recording on or off.
    void setEnabled(bool on) { m_enabled = on; }
    bool enabled() const { return m_enabled; }
    /// Records an event made of a prefix and a text, e.g. ("sound ", "GetCoin").
    void emit(std::string_view prefix, std::string_view text = {});
    /// Events of the current frame, in order.
    const std::vector<std::string>& events() const { return m_events; }
    /// Called after the frame has been written out.
    void clear() { m_events.clear(); }

private:
    bool m_enabled = false;
    std::vector<std::string> m_events;
};

} // namespace engine
