// How work that may run beside the main thread is launched. The browser build has no threads:
// there the same jobs run on the calling thread when their result is first asked for.
#pragma once
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>

namespace engine {

#if defined(__EMSCRIPTEN__)
inline constexpr std::launch kWorkerLaunch = std::launch::deferred;
#else
inline constexpr std::launch kWorkerLaunch = std::launch::async;
#endif

/// Starts `count` threads that wait for runOnWorker's jobs and live as long as the process (none
/// in the browser build). Creating a thread waits for the dynamic loader's lock, which a library
/// load holds for its whole length: a program that loads libraries on one thread while its main
/// thread hands out work starts its threads before the load. Call once, from the main thread.
void startWorkerPool(size_t count);

namespace detail {
/// Hands a job to an idle pool thread; false when none is idle (or there is no pool).
bool postToIdleWorker(std::function<void()>& job);
} // namespace detail

/// Runs `f` beside the caller and returns its future, as std::async(kWorkerLaunch, f) does: on an
/// idle thread of the pool when there is one, else on a new thread by std::async. A pool job's
/// future does not wait in its destructor: whoever needs the job done waits on the future.
template <class F> auto runOnWorker(F&& f) -> std::future<std::invoke_result_t<std::decay_t<F>>> {
    using R = std::invoke_result_t<std::decay_t<F>>;
    if constexpr (kWorkerLaunch == std::launch::async) {
        auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(f));
        std::function<void()> job = [task] { (*task)(); };
        if (detail::postToIdleWorker(job)) return task->get_future();
        return std::async(std::launch::async, [task]() -> R {
            std::future<R> result = task->get_future();
            (*task)();
            return result.get();
        });
    } else {
        return std::async(kWorkerLaunch, std::forward<F>(f));
    }
}

} // namespace engine
