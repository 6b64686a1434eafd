// The run scene's loading frames: the street's pools are cloned one object a frame while the
// loading bar is drawn. Reports how many frames loading takes (the timeline, which must not
// change) and the simulation's time per loading frame; with the window backend (offscreen
// 1280 x 720) also the rendering of each of those frames, and the simulation's share of the
// frame (target: under 5 %).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "AllocCounter.h"
#include "RunScene.h"
#if defined(LR_HAVE_SDL)
#include "WorldRenderer.h"
#include "engine/backend/gl/GlRenderer.h"
#include "engine/backend/sdl/SdlWindow.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Steps the run scene from its load until the runner runs, timing each frame.
void BM_LoadingFramesHeadless(benchmark::State& state) {
    std::vector<double> step;
    int frames = 0;
    for (auto _ : state) {
        lrbench::RunScene scene;
        if (!scene.begin()) {
            state.SkipWithError("run scene did not load");
            return;
        }
        step.clear();
        while (!scene.running() && step.size() < 5000) {
            Clock::time_point t0 = Clock::now();
            scene.stepRaw();
            step.push_back(ms(t0, Clock::now()));
        }
        frames = int(step.size());
    }
    state.counters["loading_frames"] = frames;
    state.counters["step_ms_median"] = median(step);
    state.counters["step_ms_max"] = step.empty() ? 0 : *std::max_element(step.begin(), step.end());
}
BENCHMARK(BM_LoadingFramesHeadless)->Unit(benchmark::kMillisecond)->Iterations(5);

#if defined(LR_HAVE_SDL)
// The same frames drawn offscreen: the simulation's share of each loading frame.
void BM_LoadingFramesRendered(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    engine::SdlWindow window;
    engine::WindowConfig config;
    config.vsync = false;
    std::string error;
    if (!window.open(config, error)) {
        state.SkipWithError(("no GLES context: " + error).c_str());
        return;
    }
    std::vector<double> step, render, share;
    int frames = 0;
    for (auto _ : state) {
        lrbench::WorldRenderer renderer;
        if (!renderer.init(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        lrbench::RunScene scene;
        if (!scene.begin()) {
            state.SkipWithError("run scene did not load");
            return;
        }
        engine::World& w = *scene.context().world;
        frames = 0;
        while (!scene.running() && frames < 5000) {
            Clock::time_point t0 = Clock::now();
            scene.stepRaw();
            Clock::time_point t1 = Clock::now();
            renderer.draw(w, config.width, config.height);
            renderer.finish();
            window.swap();
            Clock::time_point t2 = Clock::now();
            // The first frames compile shaders and upload textures: not part of the timeline's cost.
            if (frames++ >= 10) {
                step.push_back(ms(t0, t1));
                render.push_back(ms(t1, t2));
                share.push_back(ms(t0, t1) / std::max(1e-9, ms(t0, t2)));
            }
        }
    }
    state.counters["loading_frames"] = frames;
    state.counters["step_ms_median"] = median(step);
    state.counters["render_ms_median"] = median(render);
    state.counters["sim_share_median_pct"] = 100.0 * median(share);
    state.counters["sim_share_p95_pct"] = [&] {
        std::vector<double> s = share;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0.0 : 100.0 * s[size_t(double(s.size() - 1) * 0.95)];
    }();
}
BENCHMARK(BM_LoadingFramesRendered)->Unit(benchmark::kMillisecond)->Iterations(2);
#endif

} // namespace

BENCHMARK_MAIN();
