// Standard error silenced for a scope, around probes of system libraries that print on their own.
#pragma once
#include <cstdio>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace engine {

/// Keeps the system libraries' own complaints off standard error while SDL probes for a display
/// or a sound device (a machine without a sound card gives about ten lines); the game then says
/// what happened in one line of its own.
class QuietStderr {
public:
    QuietStderr() {
#if defined(__unix__) || defined(__APPLE__)
        std::fflush(stderr);
        m_saved = ::dup(2);
        const int sink = ::open("/dev/null", O_WRONLY);
        if (m_saved >= 0 && sink >= 0) ::dup2(sink, 2);
        if (sink >= 0) ::close(sink);
#endif
    }
    ~QuietStderr() {
#if defined(__unix__) || defined(__APPLE__)
        std::fflush(stderr);
        if (m_saved >= 0) {
            ::dup2(m_saved, 2);
            ::close(m_saved);
        }
#endif
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int m_saved = -1;
};

} // namespace engine
