// Headless runs: tests, tools and the soak drive the real game through this loop.
#include "app/HeadlessRunner.h"

#include <cstdio>

#include "app/SessionInput.h"
#include "engine/backend/headless/HeadlessAds.h"
#include "engine/backend/headless/HeadlessAudio.h"
#include "engine/backend/headless/HeadlessPlatform.h"

namespace app {

void installHeadlessServices(AppContext& ctx) {
    engine::World& w = *ctx.world;
    ctx.audio = std::make_unique<engine::HeadlessAudio>(w);
    ctx.platform = std::make_unique<engine::HeadlessPlatform>(w);
    ctx.ads = std::make_unique<engine::HeadlessAds>(w);
    engine::World* wp = &w;
    ctx.platform->setBeforeOpenLink([wp] { pauseRunningLevel(*wp); });
}

int runHeadless(AppContext& ctx) {
    engine::World& w = *ctx.world;
    SessionInput session;
    std::string error;
    if (!session.init(ctx, false, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    // With the autopilot and no --frames, the run ends a second after its level is decided.
    int64_t doneAt = -1;
    for (int64_t n = 0; ctx.options.frames < 0 || n < ctx.options.frames; ++n) {
        int64_t frame = w.time().frameCount + 1;
        session.feed(ctx, frame);
        ctx.input.beginFrame();
        // Escape is the back button, as in a window: it pauses a running level.
        if (ctx.input.getKeyDown(engine::Key::Escape)) pauseRunningLevel(w);
        const double dt = session.stepFor(frame, ctx.options.dt);
        session.stepUsed(ctx, dt);
        w.step(dt);
        if (!ctx.trace.writeFrame(w)) break;
        if (ctx.platform && ctx.platform->quitRequested()) break;
        if (ctx.options.frames < 0 && session.autopilotDone()) {
            if (doneAt < 0) doneAt = frame;
            if (frame - doneAt >= 60) break;
        }
    }
    if (!session.finish(ctx, error)) {
        std::fprintf(stderr, "lanerunner: --record: %s\n", error.c_str());
        return 1;
    }
    // A trace that could not be written in full fails the run.
    if (!ctx.trace.close()) {
        std::fprintf(stderr, "lanerunner: --trace: %s\n", ctx.trace.error().c_str());
        return 1;
    }
    return 0;
}

} // namespace app
