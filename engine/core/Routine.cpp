// Size-class pool for coroutine frames, so starting routines in a running game allocates nothing.
#include "engine/core/Routine.h"

#include <algorithm>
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
size_t g_total[kClassCount] = {}; // frames carved per class (pool blocks are never returned)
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
    // Out of frames of this size: take a batch at once, as many as the class already has (at
    // least 8, at most 64 KiB), so a game whose routine count creeps up now and then stops
    // allocating after a few misses instead of one per new peak.
    ++g_misses;
    const size_t bytes = kClasses[c];
    size_t batch = std::max<size_t>(8, g_total[c]);
    batch = std::max<size_t>(1, std::min(batch, size_t(64 * 1024) / bytes));
    auto* block = static_cast<unsigned char*>(::operator new(bytes* batch));
    g_total[c] += batch;
    for (size_t i = 1; i < batch; ++i) {
        auto* n = reinterpret_cast<FreeNode*>(block + i * bytes);
        n->next = g_free[c];
        g_free[c] = n;
    }
    return block;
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
