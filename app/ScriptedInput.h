// The --input script step both runners take before each frame.
#pragma once
#include "app/AppSetup.h"
#include "engine/input/InputScript.h"

namespace app {

/// Feeds the script's events for the coming frame: keys and pointer to the input service, a click
/// as a press and release over the named element's centre, calls to the dispatcher. Call before
/// Input::beginFrame().
void applyScriptedInput(AppContext& ctx, const engine::InputScript& script);

} // namespace app
