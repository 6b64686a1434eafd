// Invariant checks: trap in Debug and sanitizer builds (LR_ENGINE_ASSERTS) through a replaceable
// handler so tests can catch them; compiled out elsewhere.
#pragma once

namespace engine {

using AssertHandler = void (*)(const char* cond, const char* why, const char* file, int line);

/// Replaces the handler called when an ENGINE_ASSERT fails; returns the previous one.
AssertHandler setAssertHandler(AssertHandler handler);
/// Called by ENGINE_ASSERT; the default handler prints and aborts.
void assertFailed(const char* cond, const char* why, const char* file, int line);

} // namespace engine

#if !defined(NDEBUG) || defined(LR_ENGINE_ASSERTS)
#define ENGINE_ASSERT(cond, why) \
    do { \
        if (!(cond)) ::engine::assertFailed(#cond, why, __FILE__, __LINE__); \
    } while (0)
#else
#define ENGINE_ASSERT(cond, why) ((void)0)
#endif
