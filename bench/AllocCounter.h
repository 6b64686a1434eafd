// Counts heap allocations made through operator new in this process (include in one file only).
#pragma once
#include <atomic>
#include <cstdlib>
#include <new>

namespace lrbench {
inline std::atomic<size_t> g_allocs{0};
inline size_t allocations() { return g_allocs.load(std::memory_order_relaxed); }
} // namespace lrbench

// GCC cannot see that these new and delete pair up through malloc and free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t n) {
    lrbench::g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
