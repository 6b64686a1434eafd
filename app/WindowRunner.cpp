#include "app/WindowRunner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

#include "app/Diagnostics.h"
#include "app/SessionInput.h"
#include "engine/core/Log.h"
#include "engine/core/Workers.h"
#include "engine/gui/DrawList.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureData.h"
#include "engine/render/TextureUse.h"
#include "engine/render/WorldFrame.h"
#include "engine/services/SimulatedAds.h"
#include "engine/services/Window.h"

namespace app {

namespace {

/// While a simulated interstitial shows, the game is held; a tap on its close button (or
/// Escape) ends it. Returns true while the overlay holds the frame.
bool overlayHolds(engine::SimulatedAds* ads, const engine::Input& input, int width, int height) {
    if (!ads || ads->overlay().empty()) return false;
    engine::Rect close = engine::SimulatedAds::overlayCloseRect(width, height);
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

/// How often a loading screen is presented: the game's target rate, or 60 a second.
int loadingPresentRate(const engine::Platform& platform) {
    const int target = platform.targetFrameRate();
    return target > 0 ? target : 60;
}

} // namespace

struct WindowLoop::State {
    AppContext& ctx;
    const Options& opts;
    engine::Window& window;
    engine::Renderer& renderer;
    engine::SimulatedAds* simulatedAds = nullptr;
    SessionInput session; // the --input script, the autopilot and the --record replay
    engine::WindowCallbacks callbacks;
    std::vector<bool> shotTaken;
    engine::WorldFrame frameBuilder;
    engine::DrawList overlay; // the ads' mock-ups and the debug overlay, above the GUI
    Diagnostics diagnostics;
    std::string preparedScene;
    double last = 0;           // clock at the previous frame's step
    double frameStart = 0;     // clock at the start of the current frame
    bool presentedNow = false; // the current frame drew and presented (pacing applies)
    bool loadingNow = false;   // the current frame was one of a loading screen (not paced)
    Exit failure;              // a trace line or a screenshot could not be written: how the run ends
    // Start-up work the first frame does not need, one piece a frame from the second frame on
    // (the browser build, which has no workers to do it beside the first frame).
    std::vector<std::function<Exit()>> afterFirstFrame;
    // Loading frames are stepped without being shown until this clock time: the loading
    // screen is presented at most once per display refresh.
    double presentNotBefore = 0;
    // --frames counts the frames run, stepped or held: while a simulated interstitial holds the
    // game the world does not advance, and a scripted run must still end.
    int64_t framesRun = 0;
    // LANERUNNER_CONTEXT_LOSS=N: the GL context is destroyed and made again before frame N
    // is drawn (the path a phone or a browser takes when it drops the context).
    int64_t contextLossAt = -1;
    int64_t focusLossAt = -1;

    State(AppContext& c, const Options& o, engine::Window& win, engine::Renderer& r)
        : ctx(c), opts(o), window(win), renderer(r) {}

    /// The world's step at clock time `now` (held while an interstitial shows); `loading` says
    /// the frame was one of a loading screen. False when the trace cannot be written.
    bool step(double now, glm::ivec2 size, bool& loading);
    /// True when a loading screen's frame is to be shown: once a display refresh, or for a
    /// screenshot.
    bool showLoadingFrame();
    /// Builds the frame (the ads' mock-ups and the debug overlay above it), draws it, takes the
    /// screenshots due and presents it. False when a screenshot cannot be written.
    bool present(FramePhases& t, glm::ivec2 size);
};

WindowLoop::WindowLoop(AppContext& ctx, const Options& opts, engine::Window& window, engine::Renderer& renderer)
    : s_(std::make_unique<State>(ctx, opts, window, renderer)) {}
WindowLoop::~WindowLoop() = default;

Exit WindowLoop::open() {
    AppContext& ctx = s_->ctx;
    const Options& opts = s_->opts;
    engine::World& w = *ctx.world;
    // The font is made ready (its glyph fields rasterized on a worker) while the window and its
    // graphics context come up.
    s_->renderer.prepareFont(engine::FrameAssets(&w.assets()).font());
    // The sounds are synthesized on workers from here on, beside the window's start; a clip the
    // menu asks for before its worker is done starts playing when it is. The device opens once
    // the window is up: its thread would wait for the driver's load. A browser has no workers:
    // there the sounds, the audio device (no audio starts before a tap anyway) and the check of
    // the other scenes come after the first frame.
#if defined(__EMSCRIPTEN__)
    constexpr bool kAfterFirstFrame = true;
#else
    constexpr bool kAfterFirstFrame = false;
#endif
    std::unique_ptr<engine::Audio> audio = s_->window.startSound(w, kAfterFirstFrame);
    std::string error;

    // The settings live in the platform's per-user data folder (on phones the app's storage).
    if (!opts.settingsGiven) {
        std::string pref = s_->window.dataFolder();
        if (!pref.empty() && pref + "settings.txt" != ctx.settings.path() &&
            !ctx.settings.open(pref + "settings.txt") && ctx.settings.refusedPath()) {
            return Exit::stop(2, "lanerunner: settings file: '" + pref + "settings.txt' is not a regular file");
        }
    }
    ctx.audio = std::move(audio);
    ctx.platform = s_->window.makePlatform(w);
    engine::SimulatedAdsConfig adsConfig;
    adsConfig.windowed = true;
    auto ads = std::make_unique<engine::SimulatedAds>(w, adsConfig);
    s_->simulatedAds = ads.get();
    ctx.ads = std::move(ads);
    linkServices(ctx);
    AppContext* cp = &ctx;

    // Each window run draws its own street unless --seed asks for one; the debug overlay shows
    // the seed so a run can be replayed.
    if (!opts.seedGiven) w.random().setSeed(uint64_t(std::chrono::system_clock::now().time_since_epoch().count()));

    // The first scene and its textures' pixels are made before the window: they need no GL, and
    // meanwhile the GL driver loads on the preload's thread (see main). The screen is the size
    // asked for until the window tells its drawable size; layouts read it on every frame.
    if (Exit e = startFirstScene(ctx, !kAfterFirstFrame); !e.goesOn()) return e;
    // Texture pixels are made for what the scene can show, when it arrives (spread over worker
    // threads), and freed once uploaded: the driver's copy is the only one kept.
    s_->preparedScene = w.sceneName();
    generateTextures(w);

    engine::WindowConfig config;
    config.width = opts.width;
    config.height = opts.height;
    if (!s_->window.open(config, error)) {
        const bool hinted = error.find("--headless") != std::string::npos;
        return Exit::stop(1, "lanerunner: " + error + (hinted ? "" : " (use --headless to run without a window)"));
    }
    if (!s_->renderer.init(error)) return Exit::stop(1, "lanerunner: renderer: " + error);
    if (kAfterFirstFrame) {
        AppContext* c = &ctx;
        engine::Window* window = &s_->window;
        s_->afterFirstFrame.push_back([c] { return checkOtherScenes(*c); });
        s_->afterFirstFrame.push_back([window] {
            window->openSoundDevice();
            return Exit::goOn();
        });
        for (auto& job : s_->window.takeSoundJobs())
            s_->afterFirstFrame.push_back([job = std::move(job)] {
                job();
                return Exit::goOn();
            });
    } else {
        s_->window.openSoundDevice();
    }
    glm::ivec2 size = s_->window.drawableSize();
    ctx.screen.width = size.x;
    ctx.screen.height = size.y;

    if (Exit e = s_->session.init(ctx, true); !e.goesOn()) return e;

    SessionInput* session = &s_->session;
    s_->callbacks.pause = [cp, session] { session->systemPause(*cp); };
    s_->shotTaken.assign(opts.screenshots.size(), false);
    s_->diagnostics.open(s_->renderer, opts.frames);
    if (const char* lossEnv = std::getenv("LANERUNNER_CONTEXT_LOSS")) s_->contextLossAt = std::atoll(lossEnv);
    // LANERUNNER_FOCUS_LOSS=N: the desktop takes the focus away before frame N (for tests).
    if (const char* focusEnv = std::getenv("LANERUNNER_FOCUS_LOSS")) s_->focusLossAt = std::atoll(focusEnv);
    s_->last = s_->window.seconds();
    return Exit::goOn();
}

bool WindowLoop::State::step(double now, glm::ivec2 size, bool& loading) {
    const int64_t frameNo = ctx.world->time().frameCount + 1;
    double dt = session.stepFor(frameNo, opts.dtGiven ? opts.dt : std::min(now - last, 1.0 / 3.0));
    last = now;
    if (overlayHolds(simulatedAds, ctx.input, size.x, size.y)) return true;
    engine::World& w = *ctx.world;
    // Escape on a desktop is the back button: it pauses a running level like the pause button.
    if (ctx.input.getKeyDown(engine::Key::Escape)) pauseRunningLevel(ctx);
    session.stepUsed(ctx, dt);
    w.step(dt);
    if (!ctx.trace.writeFrame(w)) {
        failure = Exit::stop(1, "lanerunner: --trace: " + ctx.trace.error());
        return false;
    }
    if (w.sceneName() != preparedScene) {
        preparedScene = w.sceneName();
        generateTextures(w);
    }
    loading = ctx.platform->takeLoadingFrame();
    return true;
}

bool WindowLoop::State::showLoadingFrame() {
    const int64_t frame = ctx.world->time().frameCount;
    bool shotDue = false;
    for (size_t i = 0; i < opts.screenshots.size(); ++i)
        shotDue = shotDue || (!shotTaken[i] && opts.screenshots[i].frame == frame);
    if (!shotDue && window.seconds() < presentNotBefore) return false;
    presentNotBefore = frameStart + 1.0 / double(loadingPresentRate(*ctx.platform));
    return true;
}

bool WindowLoop::State::present(FramePhases& t, glm::ivec2 size) {
    engine::World& w = *ctx.world;
    t.renderStart = window.seconds();
    overlay.clear();
    if (simulatedAds) simulatedAds->drawMockups(overlay, size.x, size.y, renderer);
    diagnostics.drawOverlay(w, renderer, size.x, size.y, overlay);
    renderer.render(frameBuilder.build(w, size.x, size.y, &overlay));
    t.renderDone = window.seconds();
    std::string error;
    for (size_t i = 0; i < opts.screenshots.size(); ++i)
        if (!shotTaken[i] && opts.screenshots[i].frame == w.time().frameCount) {
            shotTaken[i] = true;
            if (!renderer.saveScreenshot(opts.screenshots[i].file, size.x, size.y, error)) {
                failure = Exit::stop(1, "lanerunner: --screenshot: " + error);
                return false;
            }
        }
    t.swapStart = window.seconds();
    window.swap();
    ++framesRun;
    presentedNow = true;
    t.end = window.seconds();
    diagnostics.framePresented(w.time().frameCount, t, renderer.stats());
    return true;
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
        if (Exit e = step(); !e.goesOn()) {
            s.failure = e;
            return false;
        }
    }

    FramePhases t;
    t.start = s.frameStart = s.window.seconds();
    s.diagnostics.frameStarted();
    if (w.time().frameCount + 1 == s.focusLossAt) s.window.queueFocusLoss();
    if (!s.window.pumpEvents(ctx.input, s.callbacks)) return false;
    if (s.window.inBackground()) {
        // Nothing is drawn while in the background; wake up now and then for the return to the
        // foreground.
        s.window.waitEvent(100);
        s.last = s.window.seconds();
        return true;
    }
    glm::ivec2 size = s.window.drawableSize();
    ctx.screen.width = size.x;
    ctx.screen.height = size.y;

    s.session.feed(ctx, w.time().frameCount + 1);
    ctx.input.beginFrame();
    s.diagnostics.readKeys(ctx.input);

    t.simStart = s.window.seconds();
    bool loading = false;
    if (!s.step(t.simStart, size, loading)) return false;

    if (w.time().frameCount == s.contextLossAt) {
        s.contextLossAt = -1;
        contextLost();
        std::string why;
        if (!s.window.recreateContext(why)) {
            s.failure = Exit::stop(1, why.empty() ? std::string() : "lanerunner: " + why);
            return false;
        }
        if (Exit e = contextRestored(); !e.goesOn()) {
            s.failure = e;
            return false;
        }
    }

    // While the street builds, the frames of its loading timeline run back to back, each with
    // its real step; only the loading screen's present waits for the next display refresh.
    s.loadingNow = loading;
    if (loading && !s.showLoadingFrame()) {
        ++s.framesRun;
    } else if (!s.present(t, size)) {
        return false;
    }
    if (ctx.platform->quitRequested()) return false;
    return opts.frames < 0 || s.framesRun < opts.frames;
}

void WindowLoop::pace() {
    State& s = *s_;
    if (!s.presentedNow || s.loadingNow || s.opts.dtGiven) return;
    int target = s.ctx.platform->targetFrameRate();
    if (target <= 0) return;
    double wait = 1.0 / double(target) - (s.window.seconds() - s.frameStart);
    if (wait > 0.002) s.window.sleepFor(wait - 0.001);
}

bool WindowLoop::loadingUnshown() const { return s_->loadingNow && !s_->presentedNow; }

void WindowLoop::holdLoadingPresent(double seconds) { s_->presentNotBefore = s_->window.seconds() + seconds; }

void WindowLoop::contextLost() { s_->renderer.onContextLost(); }

Exit WindowLoop::contextRestored() {
    std::string error;
    if (s_->renderer.onContextRestored(error)) return Exit::goOn();
    return Exit::stop(1, "lanerunner: renderer: " + error);
}

void WindowLoop::reportStats() { s_->diagnostics.report(s_->renderer.stats()); }

Exit WindowLoop::finish() {
    State& s = *s_;
    Exit recorded = s.session.finish(s.ctx);
    if (!s.failure.goesOn()) {
        // Both said, the run's failure first, as they happened.
        if (!recorded.goesOn()) s.failure.line += (s.failure.line.empty() ? "" : "\n") + recorded.line;
        return s.failure;
    }
    if (!recorded.goesOn()) return recorded;
    // Asked-for outputs that are missing fail the run: a trace cut short, a frame never reached
    // (the window closed first, or an interstitial held the game).
    if (!s.ctx.trace.close()) return Exit::stop(1, "lanerunner: --trace: " + s.ctx.trace.error());
    for (size_t i = 0; i < s.opts.screenshots.size(); ++i)
        if (!s.shotTaken[i])
            return Exit::stop(1, "lanerunner: --screenshot: frame " + std::to_string(s.opts.screenshots[i].frame) +
                                     " was never reached; '" + s.opts.screenshots[i].file + "' not saved");
    return Exit::stop(0);
}

Exit runWindowed(AppContext& ctx, const Options& opts, engine::Window& window, engine::Renderer& renderer) {
    WindowLoop loop(ctx, opts, window, renderer);
    if (Exit e = loop.open(); !e.goesOn()) return e;
    while (loop.frame()) loop.pace();
    loop.reportStats();
    return loop.finish();
}

} // namespace app
