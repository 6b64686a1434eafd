// lanerunner: parses the command line, sets up the world and runs the chosen backend.
#include <cstdio>
#include <cstdlib>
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

namespace {

/// Says how the program ends (on standard output for a clean stop such as --help, else on
/// standard error) and gives its exit code. The one place that prints an Exit's line.
int say(const app::Exit& e) {
    if (!e.line.empty()) std::fprintf(e.code == 0 ? stdout : stderr, "%s\n", e.line.c_str());
    return e.code;
}

} // namespace

int main(int argc, char** argv) {
    app::Options opts;
    if (app::Exit e = app::parseOptions(argc, argv, opts); !e.goesOn()) return say(e);
    engine::setGameLogEcho(opts.logToStderr);
#ifndef LR_WINDOW
    if (!opts.headless) {
        if (!opts.screenshots.empty())
            return say(app::Exit::stop(2, "lanerunner: --screenshot needs the window; this build has none"));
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
    if (app::Exit e = app::setupApp(ctx, opts); !e.goesOn()) return say(e);
#if defined(LR_WINDOW) && defined(__EMSCRIPTEN__)
    if (!opts.headless) {
        const app::Exit e = app::runInBrowser(std::move(owner), std::make_unique<engine::SdlWindow>(),
                                              std::make_unique<engine::GlRenderer>());
        return e.goesOn() ? 0 : say(e); // going on: the page runs the frames
    }
#elif defined(LR_WINDOW)
    if (!opts.headless) {
        engine::SdlWindow window;
        engine::GlRenderer renderer;
        const int code = say(app::runWindowed(ctx, opts, window, renderer));
#if !defined(__ANDROID__)
        // Everything asked for is written (the trace closed, settings are written as they
        // change): tearing down the world, the graphics context and the window frees nothing the
        // OS does not, and takes tens of milliseconds. A phone ends the app its own way.
        ctx.trace.close(); // already closed unless the run failed first
        std::fflush(nullptr);
        std::_Exit(code);
#else
        return code;
#endif
    }
#endif
    engine::makeHeadlessServices(*ctx.world, ctx.audio, ctx.platform, ctx.ads);
    app::linkServices(ctx);
    if (app::Exit e = app::startFirstScene(ctx); !e.goesOn()) return say(e);
    return say(app::runHeadless(ctx));
}
