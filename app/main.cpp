// lanerunner: parses the command line, sets up the world and runs the chosen backend.
#include <cstdio>
#include <memory>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/AppSetup.h"
#include "app/HeadlessRunner.h"
#include "app/Options.h"
#include "engine/backend/headless/HeadlessServices.h"
#include "engine/core/Log.h"
#include "engine/core/Workers.h"

#if defined(LR_HAVE_SDL) && __has_include("app/WindowRunner.h")
#include "app/WindowRunner.h"
#define LR_WINDOW 1
#endif
#if defined(LR_WINDOW) && defined(__EMSCRIPTEN__)
#include "app/WebRunner.h"
#endif
#if defined(LR_WINDOW)
// The window backend: the SDL window and the GL renderer (on Android main() becomes SDL_main).
#include "engine/backend/gl/GlRenderer.h"
#include "engine/backend/sdl/SdlApi.h"
#include "engine/backend/sdl/SdlMain.h"
#include "engine/backend/sdl/SdlWindow.h"
#endif

int main(int argc, char** argv) {
    app::Options opts;
    std::string message;
    int code = app::parseOptions(argc, argv, opts, message);
    if (code >= 0) {
        std::fprintf(code == 0 ? stdout : stderr, "%s\n", message.c_str());
        return code;
    }
    engine::setGameLogEcho(opts.logToStderr);
#ifndef LR_WINDOW
    if (!opts.headless) {
        if (!opts.screenshots.empty()) {
            std::fprintf(stderr, "lanerunner: --screenshot needs the window; this build has none\n");
            return 2;
        }
        std::fprintf(stderr, "lanerunner: built without the window backend; running headless\n");
        opts.headless = true;
    }
#endif
#if defined(LR_WINDOW)
    // SDL and the GL driver load on a worker while the content is read and the first scene made.
    if (!opts.headless) {
#if defined(__GLIBC__)
        // One allocator arena beside the main thread's for every other thread: the start-up's
        // workers (parsing, synthesis, texture pixels) and the driver's threads would each keep
        // an arena of their own, whose freed memory stays with the process (about 5 MB).
        mallopt(M_ARENA_MAX, 2);
#endif
        // The start-up's workers first: a thread started while a library loads waits for it.
        engine::startWorkerPool(8);
        engine::sdl::preloadInBackground();
    }
#endif
    // On the heap: in a browser the context outlives main(), which returns to the page.
    auto owner = std::make_unique<app::AppContext>();
    app::AppContext& ctx = *owner;
    app::SetupResult setup = app::setupApp(ctx, opts);
    if (!setup.ready()) {
        std::fprintf(stderr, "%s\n", setup.message.c_str());
        return setup.exitCode();
    }
    std::string error;
#if defined(LR_WINDOW) && defined(__EMSCRIPTEN__)
    if (!opts.headless)
        return app::runInBrowser(std::move(owner), std::make_unique<engine::SdlWindow>(),
                                 std::make_unique<engine::GlRenderer>());
#elif defined(LR_WINDOW)
    if (!opts.headless) {
        engine::SdlWindow window;
        engine::GlRenderer renderer;
        return app::runWindowed(ctx, opts, window, renderer);
    }
#endif
    engine::makeHeadlessServices(*ctx.world, ctx.audio, ctx.platform, ctx.ads);
    app::linkServices(ctx);
    if (!app::startFirstScene(ctx, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return app::runHeadless(ctx);
}
