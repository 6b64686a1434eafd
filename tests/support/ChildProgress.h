// Kill tests fork a child that writes in a loop and kill it at a random moment. Waiting for the
// child's first write before the random delay starts keeps the kill inside the writing on a slow
// or busy machine, where opening the store alone can outlast the delay.
#pragma once
#include <atomic>

#include <unistd.h>

namespace lrtest {

/// Waits until `counter` (shared with a forked child) exceeds `value`; gives up after 30 s so a
/// child that never gets going fails the test's own checks instead of hanging it.
template <class T> void waitUntilAbove(const std::atomic<T>& counter, T value) {
    for (int i = 0; i < 300000 && counter.load() <= value; ++i) ::usleep(100);
}

} // namespace lrtest
