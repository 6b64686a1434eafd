// How work that may run beside the main thread is launched. The browser build has no threads:
// there the same jobs run on the calling thread when their result is first asked for.
#pragma once
#include <future>

namespace engine {

#if defined(__EMSCRIPTEN__)
inline constexpr std::launch kWorkerLaunch = std::launch::deferred;
#else
inline constexpr std::launch kWorkerLaunch = std::launch::async;
#endif

} // namespace engine
