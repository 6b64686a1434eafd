// What a large screen costs: the steady run frame drawn in a 1280 x 720 window and in a
// 3200 x 1440 one (the HUD laid out at each window's own size), in turn in one process. Each
// frame is finished (glFinish) and presented, then finished again, so every figure is the wall
// time of that work alone. In the large window the frame is also drawn with each part finished
// before the next: the 3D scene (at the renderer's pixel cap), its scaling up to the screen, and
// the GUI at native size. The driver's own share: a frame that only clears and presents, in each
// window. Medians over the iterations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#if defined(LR_HAVE_SDL)
#include "RunScene.h"
#include "engine/backend/gl/Gl.h"
#include "WorldRenderer.h"
#include "engine/backend/gl/GlRenderer.h"
#include "engine/backend/sdl/SdlWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

/// CPU time of the whole process (the rasteriser's threads included), milliseconds: the work
/// done, which drifts far less with the machine's load than wall time.
double cpuMs() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

struct Screen {
    int width, height;
    engine::SdlWindow window;
    lrbench::WorldRenderer renderer;

    bool open(std::string& error) {
        engine::WindowConfig config;
        config.width = width;
        config.height = height;
        config.vsync = false;
        return window.open(config, error) && renderer.init(error);
    }
    /// The world's frame drawn here and presented, each finished; returns the draw's wall time
    /// and adds the present's to `present`.
    double frame(engine::World& world, double& present, double* cpu = nullptr) {
        window.makeCurrent();
        double c0 = cpuMs();
        Clock::time_point t0 = Clock::now();
        renderer.draw(world, width, height);
        renderer.finish();
        double draw = msSince(t0);
        Clock::time_point t1 = Clock::now();
        window.swap();
        renderer.finish();
        present = msSince(t1);
        if (cpu) *cpu = cpuMs() - c0;
        return draw;
    }
    /// A frame that only clears and presents: what the driver costs at this size with nothing drawn.
    double empty(double& cpu) {
        window.makeCurrent();
        double c0 = cpuMs();
        Clock::time_point t0 = Clock::now();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        glClearColor(0.5f, 0.6f, 0.7f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        window.swap();
        glFinish();
        cpu = cpuMs() - c0;
        return msSince(t0);
    }
};

void BM_LargeScreen(benchmark::State& state) {
    Screen small{1280, 720, {}, {}}, large{3200, 1440, {}, {}};
    std::string error;
    if (!small.open(error) || !large.open(error)) {
        state.SkipWithError(("no GLES context: " + error).c_str());
        return;
    }
    lrbench::RunScene scene;
    if (!scene.start()) {
        state.SkipWithError("run scene did not start");
        return;
    }
    app::AppContext& ctx = scene.context();
    engine::World& world = *ctx.world;
    auto step = [&](const Screen& s) {
        ctx.screen.width = s.width;
        ctx.screen.height = s.height;
        scene.frame();
    };
    scene.warmUp(900);
    double unused = 0;
    for (int i = 0; i < 120; ++i) { // uploads and shader variants happen here, not in the figures
        step(small);
        small.frame(world, unused);
        step(large);
        large.frame(world, unused);
    }
    std::vector<double> smallDraw, smallPresent, smallFrame, largeDraw, largePresent, largeFrame, scenePart,
        upscalePart, guiPart, smallEmpty, largeEmpty, smallCpu, largeCpu, sceneCpu, upscaleCpu, guiCpu, smallEmptyCpu,
        largeEmptyCpu, smallSceneCpu, smallGuiCpu;
    engine::GlRenderer::PartTimes parts;
    for (auto _ : state) {
        double present = 0, cpu = 0;
        step(small);
        smallDraw.push_back(small.frame(world, present, &cpu));
        smallCpu.push_back(cpu);
        smallPresent.push_back(present);
        smallFrame.push_back(smallDraw.back() + present);
        step(large);
        largeDraw.push_back(large.frame(world, present, &cpu));
        largeCpu.push_back(cpu);
        largePresent.push_back(present);
        largeFrame.push_back(largeDraw.back() + present);
        // Both frames again, each part finished before the next.
        small.renderer.timeParts(&parts);
        small.frame(world, present);
        small.renderer.timeParts(nullptr);
        smallSceneCpu.push_back(parts.sceneCpuMs);
        smallGuiCpu.push_back(parts.guiCpuMs);
        large.renderer.timeParts(&parts);
        large.frame(world, present);
        large.renderer.timeParts(nullptr);
        scenePart.push_back(parts.sceneMs);
        upscalePart.push_back(parts.upscaleMs);
        guiPart.push_back(parts.guiMs);
        sceneCpu.push_back(parts.sceneCpuMs);
        upscaleCpu.push_back(parts.upscaleCpuMs);
        guiCpu.push_back(parts.guiCpuMs);
        smallEmpty.push_back(small.empty(cpu));
        smallEmptyCpu.push_back(cpu);
        largeEmpty.push_back(large.empty(cpu));
        largeEmptyCpu.push_back(cpu);
    }
    double sf = median(smallFrame), lf = median(largeFrame);
    state.counters["small_frame_ms"] = sf;
    state.counters["small_present_ms"] = median(smallPresent);
    state.counters["large_frame_ms"] = lf;
    state.counters["large_present_ms"] = median(largePresent);
    state.counters["ratio"] = sf > 0 ? lf / sf : 0;
    state.counters["large_scene_ms"] = median(scenePart);
    state.counters["large_upscale_ms"] = median(upscalePart);
    state.counters["large_gui_ms"] = median(guiPart);
    double se = median(smallEmpty), le = median(largeEmpty);
    state.counters["small_empty_ms"] = se;
    state.counters["large_empty_ms"] = le;
    state.counters["empty_ratio"] = se > 0 ? le / se : 0;
    // The same in CPU time of the whole process.
    double sc = median(smallCpu), lc = median(largeCpu);
    state.counters["small_frame_cpu_ms"] = sc;
    state.counters["large_frame_cpu_ms"] = lc;
    state.counters["cpu_ratio"] = sc > 0 ? lc / sc : 0;
    state.counters["large_scene_cpu_ms"] = median(sceneCpu);
    state.counters["large_upscale_cpu_ms"] = median(upscaleCpu);
    state.counters["large_gui_cpu_ms"] = median(guiCpu);
    state.counters["small_empty_cpu_ms"] = median(smallEmptyCpu);
    state.counters["small_scene_cpu_ms"] = median(smallSceneCpu);
    state.counters["small_gui_cpu_ms"] = median(smallGuiCpu);
    state.counters["large_empty_cpu_ms"] = median(largeEmptyCpu);
}
BENCHMARK(BM_LargeScreen)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

int main(int argc, char** argv) {
    // Offscreen unless a driver was chosen: the same figures with or without a display.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#else
int main() { return 0; }
#endif
