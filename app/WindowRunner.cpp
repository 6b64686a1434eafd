#include "app/WindowRunner.h"

#if defined(LR_HAVE_SDL)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>

#if defined(__linux__)
#include <sys/resource.h>
#include <time.h>
#endif

#include "app/SessionInput.h"
#include "engine/backend/gl/FontAtlas.h"
#include "engine/backend/gl/GlRenderer.h"
#include "engine/backend/gl/Screenshot.h"
#include "engine/backend/sdl/SdlApi.h"
#include "engine/backend/sdl/SdlAudio.h"
#include "engine/backend/sdl/SdlPlatform.h"
#include "engine/backend/sdl/SdlWindow.h"
#include "engine/core/Log.h"
#include "engine/core/Workers.h"
#include "engine/render/FontData.h"
#include "engine/render/TextureData.h"
#include "engine/render/TextureUse.h"
#include "engine/services/SimulatedAds.h"

namespace app {

namespace {

/// While a simulated interstitial shows, the game is held; a tap on its close button (or
/// Escape) ends it. Returns true while the overlay holds the frame.
bool overlayHolds(engine::SimulatedAds* ads, const engine::Input& input, int width, int height) {
    if (!ads || ads->overlay().empty()) return false;
    engine::Rect close = engine::GlRenderer::overlayCloseRect(width, height);
    glm::vec2 p = input.pointerPosition();
    float yTop = float(height) - p.y;
    using engine::PadButton;
    const bool padClose = input.getPadButtonDown(PadButton::South) || input.getPadButtonDown(PadButton::East) ||
                          input.getPadButtonDown(PadButton::Start);
    if ((input.pointerDown() && engine::contains(close, p.x, yTop)) || input.getKeyDown(engine::Key::Escape) ||
        padClose)
        ads->closeOverlay();
    return true;
}

/// Generates the pixels of the scene's textures not yet made or uploaded, on a few threads at once
/// (an icon takes a few milliseconds). Each texture is made by one thread only.
void generateTextures(const engine::World& w) {
    std::vector<const engine::TextureData*> todo = engine::texturesToGenerate(w);
    constexpr size_t kWorkers = 4;
    std::vector<std::future<void>> jobs;
    for (size_t k = 1; k < kWorkers && k < todo.size(); ++k)
        jobs.push_back(engine::runOnWorker([&todo, k] {
            for (size_t i = k; i < todo.size(); i += kWorkers) todo[i]->pixels();
        }));
    for (size_t i = 0; i < todo.size(); i += kWorkers) todo[i]->pixels();
    for (auto& j : jobs) j.get();
}

/// Prints the monotonic clock (the clock other processes read too), in seconds.
void stamp(const char* what) {
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::fprintf(stderr, "stamp %s %.6f\n", what, t);
}

/// Frame and render+present times of the frames after LANERUNNER_FRAME_STATS=N, and the
/// renderer's own main-thread time in each (its code without the GL calls).
struct FrameStats {
    int64_t from = -1;
    std::vector<double> frameMs, renderMs, ownMs;

    void record(int64_t frameCount, double frameStart, double renderStart, double end, const engine::RenderStats& st) {
        if (from < 0 || frameCount <= from) return;
        frameMs.push_back((end - frameStart) * 1000.0);
        renderMs.push_back((end - renderStart) * 1000.0);
        if (st.ownMs >= 0) ownMs.push_back(st.ownMs);
    }
    void report(const engine::RenderStats& st) {
        if (frameMs.empty()) return;
        std::vector<double> f = frameMs, r = renderMs, o = ownMs;
        std::sort(f.begin(), f.end());
        std::sort(r.begin(), r.end());
        std::sort(o.begin(), o.end());
        auto at = [](const std::vector<double>& v, double q) {
            return v.empty() ? 0.0 : v[std::min(v.size() - 1, size_t(q * double(v.size())))];
        };
        std::fprintf(
            stderr,
            "frame stats over %zu frames: median frame %.2f ms (p99 %.2f, max %.2f), render+present %.2f ms, "
            "renderer's own code %.3f ms (p90 %.3f); last frame: %d draw calls, %d triangles, %d instances in %d "
            "batches, %lld instance bytes uploaded, %d GL calls\n",
            f.size(), at(f, 0.5), at(f, 0.99), f.back(), at(r, 0.5), at(o, 0.5), at(o, 0.9), st.drawCalls, st.triangles,
            st.instances, st.batches, (long long)st.instanceBytesUploaded, st.glCalls);
    }
};

/// LANERUNNER_FRAME_LOG=FILE: one line per presented frame with the time of each phase, what the
/// renderer did and what the operating system saw of the frame, written at exit; for finding
/// what slow frames have in common (tools/perf/frame_phases.py reads it).
struct FrameLog {
    struct Row {
        int64_t frame;
        double total, input, sim, render, wait, swap; // milliseconds
        double cpu, mainCpu;                          // CPU time of every thread of the process, of the main thread
        long minflt, majflt, nvcsw, nivcsw;           // the main thread's, this frame
        int drawCalls;
        int64_t uploaded;
    };
    std::string path;
    std::vector<Row> rows;
    Row cur{};
    long minflt = 0, majflt = 0, nvcsw = 0, nivcsw = 0;
    double cpu = 0, mainCpu = 0;

    bool on() const { return !path.empty(); }
    /// Counters of the operating system, taken at the start and the end of a frame.
    void sample(bool end) {
#if defined(__linux__)
        rusage ru{};
        getrusage(RUSAGE_THREAD, &ru);
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        double c = double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        double m = double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
        if (end) {
            cur.minflt = ru.ru_minflt - minflt;
            cur.majflt = ru.ru_majflt - majflt;
            cur.nvcsw = ru.ru_nvcsw - nvcsw;
            cur.nivcsw = ru.ru_nivcsw - nivcsw;
            cur.cpu = c - cpu;
            cur.mainCpu = m - mainCpu;
        }
        minflt = ru.ru_minflt;
        majflt = ru.ru_majflt;
        nvcsw = ru.ru_nvcsw;
        nivcsw = ru.ru_nivcsw;
        cpu = c;
        mainCpu = m;
#else
        (void)end;
#endif
    }
    void write() const {
        if (!on()) return;
        FILE* f = std::fopen(path.c_str(), "w");
        if (!f) {
            std::fprintf(stderr, "lanerunner: LANERUNNER_FRAME_LOG: cannot write '%s'\n", path.c_str());
            return;
        }
        std::fprintf(f, "frame\ttotal\tinput\tsim\trender\twait\tswap\tcpu\tmain\tminflt\tmajflt\tnvcsw\tnivcsw\tdraws"
                        "\tuploaded\n");
        for (const Row& r : rows)
            std::fprintf(f, "%lld\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%ld\t%ld\t%ld\t%ld\t%d\t%lld\n",
                         (long long)r.frame, r.total, r.input, r.sim, r.render, r.wait, r.swap, r.cpu, r.mainCpu,
                         r.minflt, r.majflt, r.nvcsw, r.nivcsw, r.drawCalls, (long long)r.uploaded);
        std::fclose(f);
    }
};

/// How often a loading screen is presented: the game's target rate, or 60 a second.
int loadingPresentRate(const engine::Platform& platform) {
    const int target = platform.targetFrameRate();
    return target > 0 ? target : 60;
}

} // namespace

struct WindowLoop::State {
    AppContext& ctx;
    const Options& opts;
    engine::SdlWindow window;
    engine::GlRenderer renderer;
    engine::SimulatedAds* simulatedAds = nullptr;
    SessionInput session; // the --input script, the autopilot and the --record replay
    engine::WindowCallbacks callbacks;
    std::vector<bool> shotTaken;
    FrameStats stats;
    FrameLog log;
    std::string preparedScene;
    double last = 0;           // clock at the previous frame's step
    double frameStart = 0;     // clock at the start of the current frame
    bool presentedNow = false; // the current frame drew and presented (pacing applies)
    bool loadingNow = false;   // the current frame was one of a loading screen (not paced)
    bool failed = false;       // a trace line or a screenshot could not be written
    // Start-up work the first frame does not need, one piece a frame from the second frame on
    // (the browser build, which has no workers to do it beside the first frame).
    std::vector<std::function<bool(std::string& error)>> afterFirstFrame;
    // Loading frames are stepped without being shown until this clock time: the loading
    // screen is presented at most once per display refresh.
    double presentNotBefore = 0;
    // --frames counts the frames run, stepped or held: while a simulated interstitial holds the
    // game the world does not advance, and a scripted run must still end.
    int64_t framesRun = 0;
    // LANERUNNER_CONTEXT_LOSS=N: the GL context is destroyed and made again before frame N
    // is drawn (the path a phone or a browser takes when it drops the context).
    int64_t contextLossAt = -1;
    // LANERUNNER_STAMPS: print the monotonic clock at the first present and after the last frame
    // (start-up and quit times, measured by tools/perf/swap_stamps.py).
    bool stamps = false, firstStamped = false;

    State(AppContext& c, const Options& o) : ctx(c), opts(o) {}
};

WindowLoop::WindowLoop(AppContext& ctx, const Options& opts) : s_(std::make_unique<State>(ctx, opts)) {}
WindowLoop::~WindowLoop() = default;

int WindowLoop::open() {
    AppContext& ctx = s_->ctx;
    const Options& opts = s_->opts;
    engine::World& w = *ctx.world;
    // The font's glyph fields are rasterized on a worker thread while SDL and the GL context
    // come up; the worker only reads the font file (it is waited for on every way out).
    engine::FontData font = engine::GlRenderer::fontOf(w);
    auto fontJob = engine::runOnWorker([font] { return engine::FontAtlas::rasterize(font); });
    struct WaitFor {
        std::future<engine::FontRaster>& job;
        ~WaitFor() {
            if (job.valid()) job.wait();
        }
    } fontWait{fontJob};
    // The sounds are synthesized on workers from here on, beside the window's start; a clip the
    // menu asks for before its worker is done starts playing when it is. A browser has no
    // workers: there the sounds, the audio device (no audio starts before a tap anyway) and the
    // check of the other scenes come after the first frame.
#if defined(__EMSCRIPTEN__)
    constexpr bool kAfterFirstFrame = true;
#else
    constexpr bool kAfterFirstFrame = false;
#endif
    engine::SdlAudio::Synthesis sounds =
        engine::SdlAudio::startSynthesis(engine::SdlAudio::recipesOf(w), kAfterFirstFrame);
    std::vector<std::function<void()>> synthesisLater = std::move(sounds.later);
    std::string error;

    // The settings live in the platform's per-user data folder (on phones the app's storage).
    if (!opts.settingsGiven) {
        std::string pref = engine::SdlWindow::prefPath();
        if (!pref.empty() && pref + "settings.txt" != ctx.settings.path() &&
            !ctx.settings.open(pref + "settings.txt") && ctx.settings.refusedPath()) {
            std::fprintf(stderr, "lanerunner: settings file: '%ssettings.txt' is not a regular file\n", pref.c_str());
            return 2;
        }
    }
    // The device opens once the window is up: its thread would wait for the driver's load.
    auto audio = std::make_unique<engine::SdlAudio>(w, true);
    engine::SdlAudio* sdlAudio = audio.get();
    audio->adopt(std::move(sounds));
    ctx.audio = std::move(audio);
    ctx.platform = std::make_unique<engine::SdlPlatform>(w);
#if defined(__EMSCRIPTEN__)
    ctx.platform->setHasQuit(false); // a browser tab is closed, not quit
#endif
    engine::SimulatedAdsConfig adsConfig;
    adsConfig.windowed = true;
    auto ads = std::make_unique<engine::SimulatedAds>(w, adsConfig);
    s_->simulatedAds = ads.get();
    ctx.ads = std::move(ads);
    AppContext* cp = &ctx;
    ctx.platform->setBeforeOpenLink([cp] { pauseRunningLevel(*cp); });

    // Each window run draws its own street unless --seed asks for one; the debug overlay shows
    // the seed so a run can be replayed.
    if (!opts.seedGiven) w.random().setSeed(uint64_t(std::chrono::system_clock::now().time_since_epoch().count()));

    // The first scene and its textures' pixels are made before the window: they need no GL, and
    // meanwhile the GL driver loads on the preload's thread (see main). The screen is the size
    // asked for until the window tells its drawable size; layouts read it on every frame.
    if (!startFirstScene(ctx, error, !kAfterFirstFrame)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Texture pixels are made for what the scene can show, when it arrives (spread over worker
    // threads), and freed once uploaded: the driver's copy is the only one kept.
    s_->preparedScene = w.sceneName();
    generateTextures(w);

    engine::WindowConfig config;
    config.width = opts.width;
    config.height = opts.height;
    engine::sdl::waitForPreload();
    if (!s_->window.open(config, error)) {
        const bool hinted = error.find("--headless") != std::string::npos;
        std::fprintf(stderr, "lanerunner: %s%s\n", error.c_str(),
                     hinted ? "" : " (use --headless to run without a window)");
        return 1;
    }
    if (!s_->renderer.init(error)) {
        std::fprintf(stderr, "lanerunner: renderer: %s\n", error.c_str());
        return 1;
    }
    s_->renderer.setFont(fontJob.get());
    if (kAfterFirstFrame) {
        AppContext* c = &ctx;
        s_->afterFirstFrame.push_back([c](std::string& why) { return checkOtherScenes(*c, why); });
        s_->afterFirstFrame.push_back([sdlAudio](std::string&) {
            sdlAudio->openDevice();
            return true;
        });
        for (auto& job : synthesisLater)
            s_->afterFirstFrame.push_back([job = std::move(job)](std::string&) {
                job();
                return true;
            });
    } else {
        sdlAudio->openDevice();
    }
    glm::ivec2 size = s_->window.drawableSize();
    ctx.screen.width = size.x;
    ctx.screen.height = size.y;

    if (!s_->session.init(ctx, true, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }

    s_->callbacks.pause = [cp] { pauseRunningLevel(*cp); };
    s_->shotTaken.assign(opts.screenshots.size(), false);
    // LANERUNNER_FRAME_STATS=N: report median frame figures over the frames after frame N.
    if (const char* statsEnv = std::getenv("LANERUNNER_FRAME_STATS")) {
        s_->stats.from = std::atoll(statsEnv);
        s_->renderer.setOwnTiming(true);
    }
    if (const char* logEnv = std::getenv("LANERUNNER_FRAME_LOG")) {
        s_->log.path = logEnv;
        s_->log.rows.reserve(opts.frames > 0 ? size_t(opts.frames) : 1 << 16);
    }
    s_->stamps = std::getenv("LANERUNNER_STAMPS") != nullptr;
    if (const char* lossEnv = std::getenv("LANERUNNER_CONTEXT_LOSS")) s_->contextLossAt = std::atoll(lossEnv);
    s_->last = s_->window.seconds();
    return 0;
}

bool WindowLoop::frame() {
    State& s = *s_;
    AppContext& ctx = s.ctx;
    const Options& opts = s.opts;
    engine::World& w = *ctx.world;
    s.presentedNow = false;
    s.loadingNow = false;
    if (opts.frames >= 0 && s.framesRun >= opts.frames) return false;
    if (s.framesRun > 0 && !s.afterFirstFrame.empty()) {
        auto step = std::move(s.afterFirstFrame.front());
        s.afterFirstFrame.erase(s.afterFirstFrame.begin());
        std::string error;
        if (!step(error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            s.failed = true;
            return false;
        }
    }

    s.frameStart = s.window.seconds();
    if (s.log.on()) s.log.sample(false);
    if (!s.window.pumpEvents(ctx.input, s.callbacks)) return false;
    if (s.window.inBackground()) {
        // No GL while in the background; wake up now and then for the return to the foreground.
        s.window.waitEvent(100);
        s.last = s.window.seconds();
        return true;
    }
    glm::ivec2 size = s.window.drawableSize();
    ctx.screen.width = size.x;
    ctx.screen.height = size.y;

    const int64_t frameNo = w.time().frameCount + 1;
    s.session.feed(ctx, frameNo);
    ctx.input.beginFrame();
    // Read from the input service so scripted key presses toggle the overlay too.
    if (ctx.input.getKeyDown(engine::Key::F3) || ctx.input.getKeyDown(engine::Key::Backquote))
        s.renderer.setDebugOverlay(!s.renderer.debugOverlay());

    double now = s.window.seconds();
    const double simStart = now;
    double dt = s.session.stepFor(frameNo, opts.dtGiven ? opts.dt : std::min(now - s.last, 1.0 / 3.0));
    s.last = now;
    bool loading = false;
    if (!overlayHolds(s.simulatedAds, ctx.input, size.x, size.y)) {
        // Escape on a desktop is the back button: it pauses a running level like the pause button.
        if (ctx.input.getKeyDown(engine::Key::Escape)) pauseRunningLevel(ctx);
        s.session.stepUsed(ctx, dt);
        w.step(dt);
        if (!ctx.trace.writeFrame(w)) {
            std::fprintf(stderr, "lanerunner: --trace: %s\n", ctx.trace.error().c_str());
            s.failed = true;
            return false;
        }
        if (w.sceneName() != s.preparedScene) {
            s.preparedScene = w.sceneName();
            generateTextures(w);
        }
        loading = ctx.platform->takeLoadingFrame();
    }

    if (w.time().frameCount == s.contextLossAt) {
        s.contextLossAt = -1;
        contextLost();
        std::string why;
        if (!s.window.recreateContext(why) || !contextRestored()) {
            if (!why.empty()) std::fprintf(stderr, "lanerunner: %s\n", why.c_str());
            s.failed = true;
            return false;
        }
    }

    // While the street builds, the frames of its loading timeline run back to back, each with
    // its real step; only the loading screen's present waits for the next display refresh.
    s.loadingNow = loading;
    if (loading) {
        bool shotDue = false;
        for (size_t i = 0; i < opts.screenshots.size(); ++i)
            shotDue = shotDue || (!s.shotTaken[i] && opts.screenshots[i].frame == w.time().frameCount);
        if (!shotDue && s.window.seconds() < s.presentNotBefore) {
            ++s.framesRun;
            if (ctx.platform->quitRequested()) return false;
            return opts.frames < 0 || s.framesRun < opts.frames;
        }
        s.presentNotBefore = s.frameStart + 1.0 / double(loadingPresentRate(*ctx.platform));
    }

    double renderStart = s.window.seconds();
    s.renderer.render(w, size.x, size.y);
    const double renderDone = s.window.seconds();
    std::string error;
    for (size_t i = 0; i < opts.screenshots.size(); ++i)
        if (!s.shotTaken[i] && opts.screenshots[i].frame == w.time().frameCount) {
            s.shotTaken[i] = true;
            if (!engine::saveScreenshot(opts.screenshots[i].file, size.x, size.y, error)) {
                std::fprintf(stderr, "lanerunner: --screenshot: %s\n", error.c_str());
                s.failed = true;
                return false;
            }
        }
    const double swapStart = s.window.seconds();
    s.window.swap();
    if (s.stamps && !s.firstStamped) {
        s.firstStamped = true;
        stamp("first-present");
    }
    ++s.framesRun;
    s.presentedNow = true;
    double end = s.window.seconds();
    s.stats.record(w.time().frameCount, s.frameStart, renderStart, end, s.renderer.stats());
    if (s.log.on()) {
        FrameLog::Row& r = s.log.cur;
        r.frame = w.time().frameCount;
        r.total = (end - s.frameStart) * 1000.0;
        r.input = (simStart - s.frameStart) * 1000.0;
        r.sim = (renderStart - simStart) * 1000.0;
        r.render = (renderDone - renderStart) * 1000.0;
        r.wait = s.renderer.fenceWaitMs();
        r.swap = (end - swapStart) * 1000.0;
        r.drawCalls = s.renderer.stats().drawCalls;
        r.uploaded = s.renderer.stats().instanceBytesUploaded;
        s.log.sample(true);
        s.log.rows.push_back(r);
    }
    s.renderer.setFrameTime(float((end - s.frameStart) * 1000.0));
    if (ctx.platform->quitRequested()) return false;
    return opts.frames < 0 || s.framesRun < opts.frames;
}

void WindowLoop::pace() {
    State& s = *s_;
    if (!s.presentedNow || s.loadingNow || s.opts.dtGiven) return;
    int target = s.ctx.platform->targetFrameRate();
    if (target <= 0) return;
    double wait = 1.0 / double(target) - (s.window.seconds() - s.frameStart);
    if (wait > 0.002) engine::SdlWindow::sleep(wait - 0.001);
}

bool WindowLoop::loadingUnshown() const { return s_->loadingNow && !s_->presentedNow; }

void WindowLoop::holdLoadingPresent(double seconds) { s_->presentNotBefore = s_->window.seconds() + seconds; }

void WindowLoop::contextLost() { s_->renderer.onContextLost(); }

bool WindowLoop::contextRestored() {
    std::string error;
    if (s_->renderer.onContextRestored(error)) return true;
    std::fprintf(stderr, "lanerunner: renderer: %s\n", error.c_str());
    return false;
}

void WindowLoop::reportStats() {
    s_->stats.report(s_->renderer.stats());
    s_->log.write();
}

int WindowLoop::finish() {
    State& s = *s_;
    std::string error;
    if (!s.session.finish(s.ctx, error)) {
        std::fprintf(stderr, "lanerunner: --record: %s\n", error.c_str());
        return 1;
    }
    if (s.failed) return 1; // said when it happened
    // Asked-for outputs that are missing fail the run: a trace cut short, a frame never reached
    // (the window closed first, or an interstitial held the game).
    if (!s.ctx.trace.close()) {
        std::fprintf(stderr, "lanerunner: --trace: %s\n", s.ctx.trace.error().c_str());
        return 1;
    }
    for (size_t i = 0; i < s.opts.screenshots.size(); ++i)
        if (!s.shotTaken[i]) {
            std::fprintf(stderr, "lanerunner: --screenshot: frame %lld was never reached; '%s' not saved\n",
                         (long long)s.opts.screenshots[i].frame, s.opts.screenshots[i].file.c_str());
            return 1;
        }
    return 0;
}

int runWindowed(AppContext& ctx, const Options& opts) {
    WindowLoop loop(ctx, opts);
    if (int code = loop.open()) return code;
    while (loop.frame()) loop.pace();
    if (std::getenv("LANERUNNER_STAMPS")) stamp("last-frame");
    loop.reportStats();
    int code = loop.finish();
#if !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
    // Everything asked for is written (the trace closed, settings are written as they change):
    // tearing down the world, the GL context and SDL frees nothing the OS does not, and takes
    // tens of milliseconds. A phone or a browser ends the app its own way.
    ctx.trace.close(); // already closed unless the run failed first
    std::fflush(nullptr);
    std::_Exit(code);
#else
    return code;
#endif
}

} // namespace app

#else

namespace app {
int runWindowed(AppContext&, const Options&) { return 1; }
} // namespace app

#endif
