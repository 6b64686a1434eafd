// One steady-state frame of the whole run scene, headless: four floors streamed, the runner at
// speed 20 changing lanes, the magnet pulling coins, HUD laid out and the GUI pass run, no trace.
// Reports the median frame time, heap allocations per frame over a long window (floor recycles,
// coins, power-ups, sounds and camera shakes included) and what happened in that window.
//
// `bench_run_frame --soak-frames N` plays N frames of it and prints the resident memory.
// `bench_run_frame --callgrind-frames N` runs the same scene once, outside Google Benchmark, with
// the N measured frames bracketed for callgrind (run it under valgrind --tool=callgrind
// --collect-atstart=no --instr-atstart=no). With `--replay SCRIPT [--first F]` the measured frames
// are real play instead: level 1 replayed from an input script, frames F.. (default 601, after the
// runner starts). scripts/bench-check.sh gates both.
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "AllocCounter.h"
#include "RunScene.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double>& v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void setEventCounters(benchmark::State& state, const lrbench::RunEvents& e) {
    state.counters["floors"] = double(e.floorsRecycled);
    state.counters["coins"] = double(e.coins);
    state.counters["powerups"] = double(e.powerUps);
    state.counters["sounds"] = double(e.sounds);
    state.counters["shakes"] = double(e.shakes);
}

// Time per frame (median of the frames measured) and allocations per frame in the same frames.
void BM_RunFrame(benchmark::State& state) {
    lrbench::RunScene scene;
    if (!scene.start()) {
        state.SkipWithError("run scene did not start");
        return;
    }
    scene.warmUp();
    std::vector<double> times;
    times.reserve(1 << 20);
    const lrbench::RunEvents e0 = scene.events();
    const size_t before = lrbench::allocations();
    for (auto _ : state) {
        Clock::time_point t0 = Clock::now();
        scene.frame();
        Clock::time_point t1 = Clock::now();
        if (times.size() < times.capacity())
            times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    const size_t allocs = lrbench::allocations() - before;
    const lrbench::RunEvents e = lrbench::RunScene::diff(e0, scene.events());
    state.counters["median_us"] = median(times);
    state.counters["allocs_per_frame"] = double(allocs) / double(std::max<int64_t>(e.frames, 1));
    setEventCounters(state, e);
}
BENCHMARK(BM_RunFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// A long window (two minutes of play) for the allocation count: every kind of busy frame occurs
// in it many times. Reports the total allocations, which must be zero.
void BM_RunFrameAllocations(benchmark::State& state) {
    lrbench::RunScene scene;
    if (!scene.start()) {
        state.SkipWithError("run scene did not start");
        return;
    }
    scene.warmUp();
    const lrbench::RunEvents e0 = scene.events();
    const size_t before = lrbench::allocations();
    for (auto _ : state) scene.frame();
    const size_t allocs = lrbench::allocations() - before;
    const lrbench::RunEvents e = lrbench::RunScene::diff(e0, scene.events());
    state.counters["allocs"] = double(allocs);
    state.counters["frames"] = double(e.frames);
    setEventCounters(state, e);
}
BENCHMARK(BM_RunFrameAllocations)->Iterations(7200)->Unit(benchmark::kMicrosecond);

// Start to the runner's first step: the loading frames (one clone each) as the game plays them.
void BM_RunLoading(benchmark::State& state) {
    int frames = 0;
    for (auto _ : state) {
        lrbench::RunScene scene;
        if (!scene.start()) {
            state.SkipWithError("run scene did not start");
            return;
        }
        frames = scene.loadingFrames();
    }
    state.counters["loading_frames"] = frames;
}
BENCHMARK(BM_RunLoading)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The measured window for callgrind: only the bare frames collect, not the driving between them.
// Returns the mean number of items booked to floors over the window.
__attribute__((noinline)) double measuredFrames(lrbench::RunScene& scene, int n) {
    double booked = 0;
    for (int i = 0; i < n; ++i) {
        scene.prepare();
        CALLGRIND_TOGGLE_COLLECT;
        scene.stepRaw();
        CALLGRIND_TOGGLE_COLLECT;
        booked += scene.bookedItems();
    }
    return n > 0 ? booked / n : 0;
}

int callgrindRun(int frames, const char* contentDir) {
    lrbench::RunScene scene;
    if (!scene.start(contentDir ? contentDir : "")) return 1;
    scene.warmUp();
    const size_t before = lrbench::allocations();
    const lrbench::RunEvents e0 = scene.events();
    CALLGRIND_START_INSTRUMENTATION; // a no-op unless run with --instr-atstart=no
    CALLGRIND_ZERO_STATS;
    const double booked = measuredFrames(scene, frames);
    CALLGRIND_DUMP_STATS_AT("measured frames");
    const size_t allocs = lrbench::allocations() - before;
    const lrbench::RunEvents e = lrbench::RunScene::diff(e0, scene.events());
    std::printf(
        "frames %d allocs %zu floors %lld coins %lld powerups %lld sounds %lld shakes %lld booked %.1f pooled %d "
        "loading %d\n",
        frames, allocs, (long long)e.floorsRecycled, (long long)e.coins, (long long)e.powerUps, (long long)e.sounds,
        (long long)e.shakes, booked, scene.pooledItems(), scene.loadingFrames());
    return 0;
}

// Real play for callgrind: the level-1 replay stepped from its first frame, frames first..first+n-1
// collected (the scripted input fed between them is not). The window runs from soon after the
// runner starts to just before the level completes.
__attribute__((noinline)) void measuredReplayFrames(lrbench::RunScene& scene, int n) {
    for (int i = 0; i < n; ++i) {
        scene.prepareReplay();
        CALLGRIND_TOGGLE_COLLECT;
        scene.stepRaw();
        CALLGRIND_TOGGLE_COLLECT;
    }
}

int callgrindReplay(const char* script, int first, int frames, const char* contentDir) {
    lrbench::RunScene scene;
    if (!scene.startReplay(script, contentDir ? contentDir : "")) return 1;
    while (scene.frameCount() + 1 < first) scene.replayFrame();
    const bool ran = scene.running();
    const float coins0 = scene.runCoins();
    const size_t before = lrbench::allocations();
    const lrbench::RunEvents e0 = scene.events();
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_ZERO_STATS;
    measuredReplayFrames(scene, frames);
    CALLGRIND_DUMP_STATS_AT("measured frames");
    const size_t allocs = lrbench::allocations() - before;
    const lrbench::RunEvents e = lrbench::RunScene::diff(e0, scene.events());
    if (!ran) {
        std::fprintf(stderr, "replay: the runner was not running at frame %d\n", first);
        return 1;
    }
    std::printf("frames %d allocs %zu first %d coins %.0f sounds %lld pooled %d\n", frames, allocs, first,
                double(scene.runCoins() - coins0), (long long)e.sounds, scene.pooledItems());
    return 0;
}

// Resident and peak resident memory of this process, KiB (from /proc/self/status).
void memoryKiB(long& rss, long& hwm) {
    rss = hwm = -1;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            if (std::strncmp(line, "VmRSS:", 6) == 0) rss = std::atol(line + 6);
            if (std::strncmp(line, "VmHWM:", 6) == 0) hwm = std::atol(line + 6);
        }
        std::fclose(f);
    }
}

// A long headless run of the driven scene (36000 frames: ten minutes of play) with its memory.
int soakRun(int frames, const char* contentDir) {
    lrbench::RunScene scene;
    if (!scene.start(contentDir ? contentDir : "")) return 1;
    long rss0, hwm0, rss1, hwm1;
    memoryKiB(rss0, hwm0);
    const lrbench::RunEvents e0 = scene.events();
    for (int i = 0; i < frames; ++i) scene.frame();
    memoryKiB(rss1, hwm1);
    const lrbench::RunEvents e = lrbench::RunScene::diff(e0, scene.events());
    std::printf("soak %d frames: resident %ld KiB after loading, %ld KiB at the end, peak %ld KiB; floors %lld coins "
                "%lld powerups %lld sounds %lld\n",
                frames, rss0, rss1, hwm1, (long long)e.floorsRecycled, (long long)e.coins, (long long)e.powerUps,
                (long long)e.sounds);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const char* content = nullptr;
    const char* replay = nullptr;
    int callgrindFrames = 0, soakFrames = 0, first = 601;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--callgrind-frames") == 0 && i + 1 < argc)
            callgrindFrames = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--soak-frames") == 0 && i + 1 < argc)
            soakFrames = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--content") == 0 && i + 1 < argc)
            content = argv[++i];
        else if (std::strcmp(argv[i], "--replay") == 0 && i + 1 < argc)
            replay = argv[++i];
        else if (std::strcmp(argv[i], "--first") == 0 && i + 1 < argc)
            first = std::atoi(argv[++i]);
    }
    if (replay && callgrindFrames > 0) return callgrindReplay(replay, first, callgrindFrames, content);
    if (callgrindFrames > 0) return callgrindRun(callgrindFrames, content);
    if (soakFrames > 0) return soakRun(soakFrames, content);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
