// Target frame rate from the scene; 0 or less leaves the platform's default in place.
#include "game/levels/SetFPS.h"

#include "engine/core/World.h"
#include "engine/services/Platform.h"

namespace game {

ENGINE_REGISTER_COMPONENT(SetFPS);

void SetFPS::visit(engine::FieldVisitor& v) { engine::field(v, "fpsTarget", fpsTarget); }

void SetFPS::start() {
    if (fpsTarget <= 0) return;
    if (auto* platform = world().service<engine::Platform>()) platform->setTargetFrameRate(fpsTarget);
}

} // namespace game
