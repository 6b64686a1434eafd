// Stepped routines as C++20 coroutines. A routine is started on a component, runs at once up to
// its first wait, and is resumed by the world's routine phase. Frames come from a pool.
#pragma once
#include "engine/core/Coroutine.h"
#include <cstdint>
#include <exception>
#include <string_view>

namespace engine {

/// Compile-time hash of a routine or invoke name (FNV-1a).
constexpr uint32_t nameId(std::string_view s) {
    uint32_t h = 2166136261u;
    for (char c : s) h = (h ^ uint8_t(c)) * 16777619u;
    return h == 0 ? 1 : h;
}

/// What a suspended routine waits for.
struct RoutineWait {
    enum Kind : uint8_t { None, Frame, Seconds } kind = None;
    int64_t frame = 0;    // resume in a frame later than this one
    double untilTime = 0; // and, for Seconds, once scaled time reaches this
};

/// Size-class pool for coroutine frames; never returns memory while the process lives.
void* routineFrameAlloc(size_t size);
void routineFrameFree(void* p, size_t size);
/// Number of frames handed out by the pool that were not served from its free lists.
size_t routineFramePoolMisses();

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }
        static void* operator new(size_t size) { return routineFrameAlloc(size); }
        static void operator delete(void* p, size_t size) { routineFrameFree(p, size); }
        std::exception_ptr exception;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : m_handle(h) {}
    Routine(Routine&& o) noexcept : m_handle(o.m_handle) { o.m_handle = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            destroy();
            m_handle = o.m_handle;
            o.m_handle = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { destroy(); }

    Handle release() {
        Handle h = m_handle;
        m_handle = {};
        return h;
    }
    explicit operator bool() const { return bool(m_handle); }

private:
    void destroy() {
        if (m_handle) m_handle.destroy();
        m_handle = {};
    }
    Handle m_handle;
};

/// The current frame number and scaled time, read by the awaiters below.
int64_t routineClockFrame();
double routineClockTime();

struct NextFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = {RoutineWait::Frame, routineClockFrame(), 0};
    }
    void await_resume() const noexcept {}
};

struct SecondsAwaiter {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = {RoutineWait::Seconds, routineClockFrame(), routineClockTime() + seconds};
    }
    void await_resume() const noexcept {}
};

/// co_await nextFrame(): resume in the routine phase of the next frame.
inline NextFrameAwaiter nextFrame() { return {}; }
/// co_await seconds(t): resume once t seconds of scaled time have passed (never at time scale 0).
inline SecondsAwaiter seconds(double t) { return {t}; }

} // namespace engine
