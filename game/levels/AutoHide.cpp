/*
 * Each enable restarts a countdown that deactivates the entity after delay seconds; disabling
 * cancels it, so no old countdown hides a later showing.
 */
#include "game/levels/AutoHide.h"

#include "engine/core/Entity.h"

namespace game {

ENGINE_REGISTER_COMPONENT(AutoHide);

void AutoHide::onEnable() {
    cancelInvoke("Hide");
    AutoHide* self = this;
    invoke("Hide", delay, [self] { self->entity().setActive(false); });
}

void AutoHide::onDisable() { cancelInvoke("Hide"); }

void AutoHide::visit(engine::FieldVisitor& v) { engine::field(v, "delay", delay); }

} // namespace game
