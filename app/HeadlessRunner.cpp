// Headless runs: tests, tools and the soak drive the real game through this loop.
#include "app/HeadlessRunner.h"

#include <cstdio>

#include "engine/backend/headless/HeadlessAds.h"
#include "engine/backend/headless/HeadlessAudio.h"
#include "engine/backend/headless/HeadlessPlatform.h"
#include "engine/backend/headless/InputScript.h"
#include "engine/core/Log.h"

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
    if (!ctx.options.inputFile.empty()) {
        try {
            script = engine::InputScript::load(ctx.options.inputFile);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 2;
        }
    }
    const double dt = ctx.options.dt;
    for (int64_t n = 0; ctx.options.frames < 0 || n < ctx.options.frames; ++n) {
        int64_t frame = w.time().frameCount + 1;
        script.apply(frame, ctx.input);
        for (const auto& click : script.clicksAt(frame)) {
            glm::vec2 at;
            if (ctx.gui && ctx.gui->findClickTarget(click.name, at)) {
                // Press and release over the element's centre within this frame.
                ctx.input.mouseButton(0, true, at);
                ctx.input.mouseButton(0, false, at);
            } else {
                engine::logDiagf("input script: frame %lld: no clickable element named '%s'", (long long)frame,
                                 click.name.c_str());
            }
        }
        for (const auto& call : script.callsAt(frame)) ctx.calls->queue(call.component, call.operation);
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
