#include "app/WebRunner.h"

#if defined(__EMSCRIPTEN__) && defined(LR_HAVE_SDL)

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/WindowRunner.h"
#include "engine/render/Renderer.h"
#include "engine/services/SimulatedAds.h"
#include "engine/services/Window.h"

namespace app {

namespace {

struct Browser {
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::Renderer> renderer;
    std::unique_ptr<WindowLoop> loop;
    int contextRestores = 0;
    // How long each frame callback took, in milliseconds (the first 65,536 frames), for the
    // browser figures in bench/README.md.
    std::vector<float> frameMs;
};
Browser* g_browser = nullptr;

// While the street builds, one animation frame steps the loading timeline's frames for this long
// and then shows one: the browser presents once per callback.
constexpr double kLoadingStepSeconds = 0.008;

void frameCallback() {
    const double start = emscripten_get_now();
    g_browser->loop->holdLoadingPresent(kLoadingStepSeconds);
    bool more = g_browser->loop->frame();
    while (more && g_browser->loop->loadingUnshown()) more = g_browser->loop->frame();
    if (g_browser->frameMs.size() < 65536) g_browser->frameMs.push_back(float(emscripten_get_now() - start));
    if (g_browser->frameMs.size() == 1) {
        // The page's clock counts from the navigation: this is the time to the first frame. The
        // page takes its loading screen away once this frame is drawn.
        // clang-format off
        EM_ASM({
            Module['lanerunner']['firstFrameMs'] = performance.now();
            if (Module['onFirstFrame']) Module['onFirstFrame']();
        });
        // clang-format on
    }
    if (more) return;
    emscripten_cancel_main_loop();
    // The run ends after main() has returned to the page: its line is said here.
    const Exit end = g_browser->loop->finish();
    if (!end.line.empty()) std::fprintf(stderr, "%s\n", end.line.c_str());
    const int code = end.code;
    // The page says the game has ended (the menu's exit, or --frames reached).
    // clang-format off
    EM_ASM({ if (Module['onGameEnd']) Module['onGameEnd']($0); }, code);
    // clang-format on
}

// The browser may take the WebGL context away (a GPU reset, too many contexts in other tabs) and
// give it back later. While it is gone the level is paused, as on focus loss, and frames draw
// nothing; once it is back the renderer rebuilds everything it drew with on the same canvas.
EM_BOOL onContextLost(int, const void*, void*) {
    pauseRunningLevel(*g_browser->ctx);
    g_browser->loop->contextLost();
    return EM_TRUE; // preventDefault: without it the browser never restores the context
}

EM_BOOL onContextRestored(int, const void*, void*) {
    // A context that cannot be rebuilt leaves the page without a picture, not the game ended.
    if (Exit e = g_browser->loop->contextRestored(); e.goesOn())
        ++g_browser->contextRestores;
    else
        std::fprintf(stderr, "%s\n", e.line.c_str());
    return EM_TRUE;
}

} // namespace

// Test hook: how many times the renderer was rebuilt on a restored WebGL context.
extern "C" EMSCRIPTEN_KEEPALIVE int lr_context_restores() { return g_browser ? g_browser->contextRestores : 0; }

// Tool hook: the duration of frame callback `i` in milliseconds, or -1 past the last recorded.
extern "C" EMSCRIPTEN_KEEPALIVE double lr_frame_ms(int i) {
    if (!g_browser || i < 0 || size_t(i) >= g_browser->frameMs.size()) return -1;
    return g_browser->frameMs[size_t(i)];
}

// The page's settings saves (several tabs share the IndexedDB copy of the settings folder): hold
// the store's writes while the folder is replaced by that copy, put this tab's changes onto it,
// confirm them once the folder is saved back. -1 before the game runs.
extern "C" EMSCRIPTEN_KEEPALIVE int lr_settings_hold(int held) {
    if (!g_browser) return -1;
    g_browser->ctx->settings.holdWrites(held != 0);
    return 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE int lr_settings_rebase() {
    if (!g_browser) return -1;
    return g_browser->ctx->settings.rebase() ? 1 : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE void lr_settings_confirm() {
    if (g_browser) g_browser->ctx->settings.confirmSaved();
}

// Counts the times another tab's settings were shown (for the page's tests).
extern "C" EMSCRIPTEN_KEEPALIVE int lr_settings_generation() {
    return g_browser ? int(g_browser->ctx->settings.generation()) : -1;
}

// Test hook: a gamepad is connected as far as the game's input knows (it has seen the pad arrive).
extern "C" EMSCRIPTEN_KEEPALIVE int lr_gamepad_connected() { return g_browser && g_browser->ctx->input.padConnected(); }

// Test and tool hook: where the named UI element or HUD button is on screen, as "x y" in drawable
// pixels from the top-left, or "" when nothing of that name can be clicked now. The name
// "#interstitial-close" is the simulated interstitial's close button while one shows.
extern "C" EMSCRIPTEN_KEEPALIVE const char* lr_element_at(const char* name) {
    static char out[64];
    out[0] = '\0';
    if (!g_browser || !name) return out;
    AppContext& ctx = *g_browser->ctx;
    const int w = ctx.screen.width, h = ctx.screen.height;
    if (std::string_view(name) == "#interstitial-close") {
        auto* ads = dynamic_cast<engine::SimulatedAds*>(ctx.ads.get());
        if (!ads || ads->overlay().empty()) return out;
        engine::Rect r = engine::SimulatedAds::overlayCloseRect(w, h);
        std::snprintf(out, sizeof out, "%.1f %.1f", r.x + r.width / 2, r.y + r.height / 2);
        return out;
    }
    glm::vec2 at;
    // findClickTarget answers with the pointer's bottom-left origin.
    if (ctx.gui && ctx.gui->findClickTarget(name, at))
        std::snprintf(out, sizeof out, "%.1f %.1f", at.x, float(h) - at.y);
    return out;
}

// The page passes the display's safe-area insets (CSS env(safe-area-inset-*), in drawable pixels)
// and its device pixel ratio (pixels per CSS pixel, the browser's dp), and again whenever they
// change (a turned phone).
extern "C" EMSCRIPTEN_KEEPALIVE void lr_set_screen_metrics(int left, int top, int right, int bottom, double dpScale) {
    if (!g_browser) return;
    engine::Screen& s = g_browser->ctx->screen;
    s.insetLeft = std::max(0, left);
    s.insetTop = std::max(0, top);
    s.insetRight = std::max(0, right);
    s.insetBottom = std::max(0, bottom);
    if (dpScale > 0 && dpScale < 16) s.dpScale = float(dpScale);
}

Exit runInBrowser(std::unique_ptr<AppContext> ctx, std::unique_ptr<engine::Window> window,
                  std::unique_ptr<engine::Renderer> renderer) {
    g_browser = new Browser; // lives as long as the page
    g_browser->ctx = std::move(ctx);
    g_browser->window = std::move(window);
    g_browser->renderer = std::move(renderer);
    // Changes are kept until the page has saved them where every tab sees them, when it can
    // share them safely between tabs (see the page's settings saves).
    g_browser->ctx->settings.trackUnconfirmed(EM_ASM_INT({ return Module['lrSharedSettings'] ? 1 : 0; }) != 0);
    g_browser->loop = std::make_unique<WindowLoop>(*g_browser->ctx, g_browser->ctx->options, *g_browser->window,
                                                   *g_browser->renderer);
    if (Exit e = g_browser->loop->open(); !e.goesOn()) return e;
    emscripten_set_webglcontextlost_callback("#canvas", nullptr, EM_FALSE, onContextLost);
    emscripten_set_webglcontextrestored_callback("#canvas", nullptr, EM_FALSE, onContextRestored);
    // 0 frames a second: the browser's own display rate (requestAnimationFrame).
    emscripten_set_main_loop(frameCallback, 0, false);
    return Exit::goOn();
}

} // namespace app

#else

#include "engine/render/Renderer.h"
#include "engine/services/Window.h"

namespace app {
Exit runInBrowser(std::unique_ptr<AppContext>, std::unique_ptr<engine::Window>, std::unique_ptr<engine::Renderer>) {
    return Exit::stop(1);
}
} // namespace app

#endif
