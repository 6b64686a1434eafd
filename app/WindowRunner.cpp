#include "app/WindowRunner.h"

#if defined(LR_HAVE_SDL)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>

#include "engine/backend/headless/InputScript.h"
#include "engine/backend/sdl/FontAtlas.h"
#include "engine/backend/sdl/GlRenderer.h"
#include "engine/backend/sdl/Screenshot.h"
#include "engine/backend/sdl/SdlAudio.h"
#include "engine/backend/sdl/SdlPlatform.h"
#include "engine/backend/sdl/SdlWindow.h"
#include "engine/core/Log.h"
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
    if ((input.pointerDown() && engine::contains(close, p.x, yTop)) || input.getKeyDown(engine::Key::Escape))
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
        jobs.push_back(std::async(std::launch::async, [&todo, k] {
            for (size_t i = k; i < todo.size(); i += kWorkers) todo[i]->pixels();
        }));
    for (size_t i = 0; i < todo.size(); i += kWorkers) todo[i]->pixels();
    for (auto& j : jobs) j.get();
}

} // namespace

int runWindowed(AppContext& ctx, const Options& opts) {
    engine::World& w = *ctx.world;
    // The font's glyph fields are rasterized on a worker thread while SDL and the GL context
    // come up; the worker only reads the font file (the future waits for it on every way out).
    std::string fontPath;
    float fontSize = 48;
    engine::GlRenderer::fontOf(w, fontPath, fontSize);
    auto fontJob = std::async(std::launch::async, [fontPath, fontSize] { return engine::FontAtlas::rasterize(fontPath, fontSize); });

    engine::SdlWindow window;
    engine::WindowConfig config;
    config.width = opts.width;
    config.height = opts.height;
    std::string error;
    if (!window.open(config, error)) {
        std::fprintf(stderr, "lanerunner: %s (use --headless to run without a window)\n", error.c_str());
        return 1;
    }
    engine::GlRenderer renderer;
    if (!renderer.init(error)) {
        std::fprintf(stderr, "lanerunner: renderer: %s\n", error.c_str());
        return 1;
    }

    // The settings live in the platform's per-user data folder (on phones the app's storage).
    if (!opts.settingsGiven) {
        std::string pref = engine::SdlWindow::prefPath();
        if (!pref.empty() && pref + "settings.txt" != ctx.settings.path()) ctx.settings.open(pref + "settings.txt");
    }
    auto audio = std::make_unique<engine::SdlAudio>(w);
    audio->preloadInBackground(engine::SdlAudio::recipesOf(w));
    ctx.audio = std::move(audio);
    ctx.platform = std::make_unique<engine::SdlPlatform>(w);
    engine::SimulatedAdsConfig adsConfig;
    adsConfig.windowed = true;
    auto ads = std::make_unique<engine::SimulatedAds>(w, adsConfig);
    engine::SimulatedAds* simulatedAds = ads.get();
    ctx.ads = std::move(ads);
    engine::World* wp = &w;
    ctx.platform->setBeforeOpenLink([wp] { pauseRunningLevel(*wp); });

    renderer.setFont(fontJob.get());

    glm::ivec2 size = window.drawableSize();
    ctx.screen.width = size.x;
    ctx.screen.height = size.y;
    if (!startFirstScene(ctx, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Texture pixels are made for what the scene can show, when it arrives (spread over worker
    // threads), and freed once uploaded: the driver's copy is the only one kept.
    std::string preparedScene = w.sceneName();
    generateTextures(w);

    engine::InputScript script;
    if (!opts.inputFile.empty()) {
        try {
            script = engine::InputScript::load(opts.inputFile);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 2;
        }
    }

    engine::WindowCallbacks callbacks;
    callbacks.pause = [wp] { pauseRunningLevel(*wp); };

    std::vector<bool> shotTaken(opts.screenshots.size(), false);
    // LANERUNNER_FRAME_STATS=N: report median frame figures over the frames after frame N.
    const char* statsEnv = std::getenv("LANERUNNER_FRAME_STATS");
    int64_t statsFrom = statsEnv ? std::atoll(statsEnv) : -1;
    std::vector<double> frameTimes, renderTimes;
    double last = window.seconds();
    // --frames counts presented frames: while a simulated interstitial holds the game the world
    // does not advance, and a scripted run must still end.
    int64_t presented = 0;
    while (opts.frames < 0 || presented < opts.frames) {
        double frameStart = window.seconds();
        if (!window.pumpEvents(ctx.input, callbacks)) break;
        if (window.inBackground()) {
            // No GL while in the background; wake up now and then for the return to the foreground.
            window.waitEvent(100);
            last = window.seconds();
            continue;
        }
        size = window.drawableSize();
        ctx.screen.width = size.x;
        ctx.screen.height = size.y;

        int64_t frame = w.time().frameCount + 1;
        script.apply(frame, ctx.input);
        for (const auto& click : script.clicksAt(frame)) {
            glm::vec2 at;
            if (ctx.gui && ctx.gui->findClickTarget(click.name, at)) {
                ctx.input.mouseButton(0, true, at);
                ctx.input.mouseButton(0, false, at);
            } else {
                engine::logDiagf("input script: frame %lld: no clickable element named '%s'", (long long)frame, click.name.c_str());
            }
        }
        for (const auto& call : script.callsAt(frame)) ctx.calls->queue(call.component, call.operation);
        ctx.input.beginFrame();
        // Read from the input service so scripted key presses toggle the overlay too.
        if (ctx.input.getKeyDown(engine::Key::F3) || ctx.input.getKeyDown(engine::Key::Backquote))
            renderer.setDebugOverlay(!renderer.debugOverlay());

        double now = window.seconds();
        double dt = opts.dtGiven ? opts.dt : std::min(now - last, 1.0 / 3.0);
        last = now;
        if (!overlayHolds(simulatedAds, ctx.input, size.x, size.y)) {
            // Escape on a desktop is the back button: it pauses a running level like the pause button.
            if (ctx.input.getKeyDown(engine::Key::Escape)) pauseRunningLevel(w);
            w.step(dt);
            ctx.trace.writeFrame(w);
            if (w.sceneName() != preparedScene) {
                preparedScene = w.sceneName();
                generateTextures(w);
            }
        }

        double renderStart = window.seconds();
        renderer.render(w, size.x, size.y);
        for (size_t i = 0; i < opts.screenshots.size(); ++i)
            if (!shotTaken[i] && opts.screenshots[i].frame == w.time().frameCount) {
                shotTaken[i] = true;
                if (!engine::saveScreenshot(opts.screenshots[i].file, size.x, size.y, error))
                    std::fprintf(stderr, "lanerunner: --screenshot: %s\n", error.c_str());
            }
        window.swap();
        ++presented;
        if (statsFrom >= 0 && w.time().frameCount > statsFrom) {
            double end = window.seconds();
            frameTimes.push_back((end - frameStart) * 1000.0);
            renderTimes.push_back((end - renderStart) * 1000.0);
        }
        if (ctx.platform->quitRequested()) break;

        // Pace to the target frame rate (vsync may already do it); fixed-step runs go flat out.
        int target = ctx.platform->targetFrameRate();
        double spent = window.seconds() - frameStart;
        renderer.setFrameTime(float(spent * 1000.0));
        if (!opts.dtGiven && target > 0) {
            double wait = 1.0 / double(target) - spent;
            if (wait > 0.002) engine::SdlWindow::sleep(wait - 0.001);
        }
    }
    if (!frameTimes.empty()) {
        auto median = [](std::vector<double>& v) {
            std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
            return v[v.size() / 2];
        };
        const engine::RenderStats& st = renderer.stats();
        std::fprintf(stderr,
                     "frame stats over %zu frames: median frame %.2f ms, render+present %.2f ms; last frame: %d draw calls, "
                     "%d triangles, %d instances in %d batches, %lld instance bytes uploaded\n",
                     frameTimes.size(), median(frameTimes), median(renderTimes), st.drawCalls, st.triangles, st.instances,
                     st.batches, (long long)st.instanceBytesUploaded);
    }
    return 0;
}

} // namespace app

#else

namespace app {
int runWindowed(AppContext&, const Options&) { return 1; }
} // namespace app

#endif
