// Headless runs: tests, tools and the soak drive the real game through this loop.
#include "app/HeadlessRunner.h"

#include <cstdio>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/SessionInput.h"

namespace app {

Exit runHeadless(AppContext& ctx) {
    engine::World& w = *ctx.world;
    SessionInput session;
    if (Exit e = session.init(ctx, false); !e.goesOn()) return e;
    // With the autopilot and no --frames, the run ends a second after its level is decided.
    int64_t doneAt = -1;
    const int64_t replayEnd = !ctx.options.inputFile.empty() && !ctx.options.autopilot ? session.scriptEnd() : -1;
    // LANERUNNER_HEAP_LOG=FILE: "FRAME BYTES" every 60 frames, the heap the game has in use, for
    // long checks that must see the game's own memory (under an emulator the resident size is
    // mostly the emulator's code cache).
    FILE* heapLog = nullptr;
    if (const char* path = std::getenv("LANERUNNER_HEAP_LOG"); path && *path) heapLog = std::fopen(path, "w");
    for (int64_t n = 0; ctx.options.frames < 0 || n < ctx.options.frames; ++n) {
        int64_t frame = w.time().frameCount + 1;
        session.feed(ctx, frame);
        ctx.input.beginFrame();
        // Escape is the back button, as in a window: it pauses a running level.
        if (ctx.input.getKeyDown(engine::Key::Escape)) pauseRunningLevel(ctx);
        const double dt = session.stepFor(frame, ctx.options.dt);
        session.stepUsed(ctx, dt);
        w.step(dt);
        if (!ctx.trace.writeFrame(w)) break;
#if defined(__GLIBC__)
        if (heapLog && w.time().frameCount % 60 == 0) {
            const struct mallinfo2 m = mallinfo2();
            std::fprintf(heapLog, "%lld %zu\n", (long long)w.time().frameCount, m.uordblks + m.hblkhd);
            std::fflush(heapLog);
        }
#endif
        if (ctx.platform && ctx.platform->quitRequested()) break;
        // A replay without --frames ends with its script's last frame.
        if (ctx.options.frames < 0 && replayEnd >= 0 && frame >= replayEnd) break;
        if (ctx.options.frames < 0 && session.autopilotDone()) {
            if (doneAt < 0) doneAt = frame;
            if (frame - doneAt >= 60) break;
        }
    }
    if (heapLog) std::fclose(heapLog);
    if (Exit e = session.finish(ctx); !e.goesOn()) return e;
    // A trace that could not be written in full fails the run.
    if (!ctx.trace.close()) return Exit::stop(1, "lanerunner: --trace: " + ctx.trace.error());
    return Exit::stop(0);
}

} // namespace app
