/*
 * Routes failed invariant checks to one process-wide handler that callers may swap; the default
 * one prints to stderr and aborts.
 */
#include "engine/core/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {
void defaultHandler(const char* cond, const char* why, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", file, line, cond, why);
    std::abort();
}
AssertHandler g_handler = &defaultHandler;
} // namespace

AssertHandler setAssertHandler(AssertHandler handler) {
    AssertHandler old = g_handler;
    // Null puts the default back, so assertFailed can call g_handler without a check.
    g_handler = handler ? handler : &defaultHandler;
    return old;
}

void assertFailed(const char* cond, const char* why, const char* file, int line) { g_handler(cond, why, file, line); }

} // namespace engine
