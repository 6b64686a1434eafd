#include "engine/backend/gl/Gl.h"

#include <algorithm>
#include <chrono>

namespace lrgl {
#define LR_GL_DEFINE(type, name) type name = nullptr;
LR_GL_FUNCTIONS(LR_GL_DEFINE)
} // namespace lrgl

// The driver's own entry points; lrgl's are these, or the timed wrappers calling them.
namespace lrgl_driver {
LR_GL_FUNCTIONS(LR_GL_DEFINE)
#undef LR_GL_DEFINE
} // namespace lrgl_driver

namespace {

using Clock = std::chrono::steady_clock;
bool s_timing = false;
engine::gl::CallTotals s_totals;
double s_overheadNs = -1;

/// Adds the time from its construction to its destruction to the totals.
struct CallStopwatch {
    Clock::time_point start = Clock::now();
    ~CallStopwatch() {
        s_totals.nanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
        s_totals.calls++;
    }
};

/// A function with the driver function's signature that times a call of it (*Slot, read at each
/// call, so a reload needs no new wrapper).
template <auto* Slot, class R, class... A> auto timed(R (*)(A...)) -> R (*)(A...) {
    return [](A... a) -> R {
        CallStopwatch watch;
        return (*Slot)(a...);
    };
}

void route() {
#define LR_GL_ROUTE(type, name) \
    lrgl::name = s_timing && lrgl_driver::name ? timed<&lrgl_driver::name>(lrgl_driver::name) : lrgl_driver::name;
    LR_GL_FUNCTIONS(LR_GL_ROUTE)
#undef LR_GL_ROUTE
}

/// Median cost of one clock read over a few rounds, in nanoseconds.
double measureClockRead() {
    constexpr int kReads = 2000;
    double rounds[7];
    for (double& r : rounds) {
        volatile int64_t sink = 0;
        Clock::time_point t0 = Clock::now();
        for (int i = 0; i < kReads; ++i) sink = Clock::now().time_since_epoch().count();
        Clock::time_point t1 = Clock::now();
        (void)sink;
        r = std::chrono::duration<double, std::nano>(t1 - t0).count() / kReads;
    }
    std::sort(rounds, rounds + 7);
    return rounds[3];
}

} // namespace

#if defined(__EMSCRIPTEN__)
// WebGL 2 through emscripten: glClientWaitSync takes a 64-bit timeout, which a pointer from the
// proc-address lookup cannot be called with ("function signature mismatch"). It is bound
// directly instead, with the only timeout WebGL 2 allows, 0: the wait polls.
extern "C" GLenum emscripten_glClientWaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout);
namespace {
GLenum GL_APIENTRY clientWaitSyncWeb(GLsync sync, GLbitfield flags, GLuint64) {
    return emscripten_glClientWaitSync(sync, flags, 0);
}
} // namespace
#endif

namespace engine::gl {

bool loadFrom(ProcLookup lookup, std::string& error) {
#define LR_GL_RESOLVE(type, name) \
    lrgl_driver::name = reinterpret_cast<type>(lookup(#name)); \
    if (!lrgl_driver::name) { \
        error = "the OpenGL ES driver lacks " #name; \
        route(); \
        return false; \
    }
    LR_GL_FUNCTIONS(LR_GL_RESOLVE)
#undef LR_GL_RESOLVE
#if defined(__EMSCRIPTEN__)
    lrgl_driver::glClientWaitSync = clientWaitSyncWeb;
#endif
    route();
    return true;
}

void setCallTiming(bool on) {
    if (on && s_overheadNs < 0) s_overheadNs = measureClockRead();
    s_timing = on;
    route();
}

bool callTiming() { return s_timing; }

CallTotals callTotals() { return s_totals; }

double callTimingOverheadNs() { return std::max(0.0, s_overheadNs); }

} // namespace engine::gl
