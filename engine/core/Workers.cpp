#include "engine/core/Workers.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace engine {

namespace {

/// Threads waiting for jobs. Never destroyed: its threads may still wait when the process ends.
struct Pool {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    size_t idle = 0;

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            ++idle;
            wake.wait(lock, [this] { return !jobs.empty(); });
            --idle;
            std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }
};

Pool* g_pool = nullptr;

} // namespace

void startWorkerPool(size_t count) {
    if constexpr (kWorkerLaunch != std::launch::async) return;
    if (g_pool || count == 0) return;
    g_pool = new Pool;
    for (size_t i = 0; i < count; ++i) std::thread([p = g_pool] { p->run(); }).detach();
}

bool detail::postToIdleWorker(std::function<void()>& job) {
    Pool* p = g_pool;
    if (!p) return false;
    {
        std::lock_guard<std::mutex> lock(p->mutex);
        // Only as many queued as there are threads waiting: a job never queues behind another.
        if (p->idle <= p->jobs.size()) return false;
        p->jobs.push_back(std::move(job));
    }
    p->wake.notify_one();
    return true;
}

} // namespace engine
