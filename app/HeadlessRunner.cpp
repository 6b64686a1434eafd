// Headless runs: tests, tools and the soak drive the real game through this loop.
#include "app/HeadlessRunner.h"

#include "app/ScriptedInput.h"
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
    engine::InputScript script;
    if (!loadInputScript(ctx.options.inputFile, script)) return 2;
    const double dt = ctx.options.dt;
    for (int64_t n = 0; ctx.options.frames < 0 || n < ctx.options.frames; ++n) {
        applyScriptedInput(ctx, script);
        ctx.input.beginFrame();
        w.step(dt);
        if (!ctx.trace.writeFrame(w)) break;
        if (ctx.platform && ctx.platform->quitRequested()) break;
    }
    // A trace that could not be written in full fails the run.
    if (!ctx.trace.close()) {
        std::fprintf(stderr, "lanerunner: --trace: %s\n", ctx.trace.error().c_str());
        return 1;
    }
    return 0;
}

} // namespace app
