// Size-class pool for coroutine frames, so starting routines in a running game allocates nothing.
#include "engine/core/Routine.h"

#include <cstdlib>
#include <new>

namespace engine {

namespace {
constexpr size_t kClasses[] = {64, 128, 256, 512, 1024, 2048, 4096};
constexpr int kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);
struct FreeNode {
    FreeNode* next;
};
FreeNode* g_free[kClassCount] = {};
size_t g_misses = 0;

int classOf(size_t size) {
    for (int i = 0; i < kClassCount; ++i)
        if (size <= kClasses[i]) return i;
    return -1;
}

int64_t g_clockFrame = 0;
double g_clockTime = 0;
} // namespace

void* routineFrameAlloc(size_t size) {
    int c = classOf(size);
    if (c < 0) {
        ++g_misses;
        return ::operator new(size);
    }
    if (FreeNode* n = g_free[c]) {
        g_free[c] = n->next;
        return n;
    }
    ++g_misses;
    return ::operator new(kClasses[c]);
}

void routineFrameFree(void* p, size_t size) {
    int c = classOf(size);
    if (c < 0) {
        ::operator delete(p);
        return;
    }
    auto* n = static_cast<FreeNode*>(p);
    n->next = g_free[c];
    g_free[c] = n;
}

size_t routineFramePoolMisses() { return g_misses; }

int64_t routineClockFrame() { return g_clockFrame; }
double routineClockTime() { return g_clockTime; }

namespace detail {
void setRoutineClock(int64_t frame, double time) {
    g_clockFrame = frame;
    g_clockTime = time;
}
} // namespace detail

} // namespace engine
