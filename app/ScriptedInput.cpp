/*
 * Replays one frame's script entries in a fixed order: plain events, clicks, calls, then the
 * pause, with click positions looked up from the GUI's current state.
 */
#include "app/ScriptedInput.h"

#include "engine/core/Log.h"

namespace app {

void applyScriptedInput(AppContext& ctx, const engine::InputScript& script) {
    // With frameCount at 0, the entries for frame 1 apply.
    int64_t frame = ctx.world->time().frameCount + 1;
    script.apply(frame, ctx.input);
    for (const auto& click : script.clicksAt(frame)) {
        glm::vec2 at;
        if (ctx.gui && ctx.gui->findClickTarget(click.name, at)) {
            // Press and release over the element's centre within this frame.
            ctx.input.mouseButton(0, true, at);
            ctx.input.mouseButton(0, false, at);
        } else {
            // Without a GUI or a match, the click is dropped and later entries still run.
            engine::logDiagf("input script: frame %lld: no clickable element named '%s'", (long long)frame,
                             click.name.c_str());
        }
    }
    for (const auto& call : script.callsAt(frame)) ctx.calls->queue(call.component, call.operation);
    if (script.pausesAt(frame)) pauseRunningLevel(ctx);
}

} // namespace app
