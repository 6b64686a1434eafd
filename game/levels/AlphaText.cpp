// Pulse of a screen texture's alpha; the phase advances in scaled time, so it halts while paused.
#include "game/levels/AlphaText.h"

#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "engine/gui/ScreenTexture.h"

namespace game {

ENGINE_REGISTER_COMPONENT(AlphaText);

void AlphaText::visit(engine::FieldVisitor& v) {
    engine::field(v, "speedFade", speedFade);
    engine::field(v, "count", count);
}

void AlphaText::update() {
    count += speedFade * world().time().deltaTime;
    // The negative half-wave is handed on as computed; the element clamps what it draws.
    if (auto* tex = entity().getComponent<engine::ScreenTexture>())
        tex->color = engine::Color{0.5f, 0.5f, 0.5f, 0.5f * std::sin(count)};
}

} // namespace game
