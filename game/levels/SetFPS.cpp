// Target frame rate from the scene; 0 or less asks for the platform's default, also when an
// earlier scene had set a rate of its own.
#include "game/levels/SetFPS.h"

#include "engine/core/World.h"
#include "engine/services/Platform.h"

namespace game {

ENGINE_REGISTER_COMPONENT(SetFPS);

void SetFPS::visit(engine::FieldVisitor& v) { engine::field(v, "fpsTarget", fpsTarget); }

void SetFPS::start() {
    if (auto* platform = world().service<engine::Platform>())
        platform->setTargetFrameRate(fpsTarget > 0 ? fpsTarget : 0);
}

} // namespace game
