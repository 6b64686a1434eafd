// Self-removing pickup effect.
#include "game/items/DestroyEffect.h"

#include "engine/core/World.h"

namespace game {

ENGINE_REGISTER_COMPONENT(DestroyEffect);

void DestroyEffect::visit(engine::FieldVisitor& v) { engine::field(v, "time", time); }

void DestroyEffect::start() { world().destroy(&entity(), time); }

} // namespace game
