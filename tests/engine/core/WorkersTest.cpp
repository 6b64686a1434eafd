// Worker jobs: results and exceptions come back through the future, and a job never waits for a
// pool thread to come free (more jobs than threads, each holding until all have started).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/Workers.h"

using namespace engine;

namespace {

// Runs `count` jobs that each wait until every one of them has started: a job queued behind a
// busy pool thread would never start, so the wait would not end.
bool allRunAtOnce(int count) {
    std::atomic<int> started{0};
    std::vector<std::future<int>> jobs;
    for (int i = 0; i < count; ++i)
        jobs.push_back(runOnWorker([&started, count, i] {
            ++started;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (started.load() < count && std::chrono::steady_clock::now() < until) std::this_thread::yield();
            return started.load() >= count ? i : -1;
        }));
    bool ok = true;
    for (int i = 0; i < count; ++i) ok = jobs[size_t(i)].get() == i && ok;
    return ok;
}

TEST(Workers, JobsReturnResultsAndExceptionsWithAndWithoutThePool) {
    // Without a pool (std::async), then with one smaller than the number of jobs.
    EXPECT_EQ(runOnWorker([] { return 7; }).get(), 7);
    EXPECT_TRUE(allRunAtOnce(4));
    startWorkerPool(2);
    EXPECT_EQ(runOnWorker([] { return 8; }).get(), 8);
    EXPECT_THROW(runOnWorker([]() -> int { throw std::runtime_error("job failed"); }).get(), std::runtime_error);
    EXPECT_TRUE(allRunAtOnce(6));
    // A job that waits on a job of its own finishes: the inner one runs on another thread.
    auto outer = runOnWorker([] { return runOnWorker([] { return 3; }).get() + 1; });
    EXPECT_EQ(outer.get(), 4);
    // The pool's threads are idle again and take new work.
    EXPECT_TRUE(allRunAtOnce(2));
}

} // namespace
