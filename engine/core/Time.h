// Frame time: fixed for a whole frame at the time phase.
#pragma once
#include <cstdint>

namespace engine {

struct Time {
    /// Real frame time clamped to 1/3 s (headless: the fixed step).
    float unscaledDeltaTime = 0;
    /// unscaledDeltaTime times the time scale in force when the frame began.
    float deltaTime = 0;
    /// Time scale times an exponential average (factor 0.2) of the unscaled frame time.
    float smoothDeltaTime = 0;
    /// Global time scale; a change during a frame acts from the next frame.
    float timeScale = 1;
    /// Scaled time since start, seconds.
    double time = 0;
    /// Unscaled time since start, seconds.
    double unscaledTime = 0;
    /// Number of the current frame (the first frame is 1).
    int64_t frameCount = 0;
    /// Exponential average of the unscaled frame time behind smoothDeltaTime.
    float averageFrame = 0;
};

} // namespace engine
