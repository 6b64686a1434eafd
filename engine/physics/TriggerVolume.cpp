// Trigger volumes register with the physics service while they run.
#include "engine/physics/TriggerVolume.h"

#include "engine/core/World.h"
#include "engine/physics/BoxTrigger.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/SphereTrigger.h"
#include "engine/physics/detail/Geometry.h"

namespace engine {

// Registration follows enable and disable, with m_physicsSlot marking membership; the shape
// overrides compose the entity's parent chain afresh on each call.
void TriggerVolume::onEnable() {
    if (auto* p = world().service<PhysicsSystem>()) p->addTrigger(*this);
}

void TriggerVolume::onDisable() {
    if (m_physicsSlot < 0) return;
    // With the service already gone, only the stale slot index is left to clear.
    if (auto* p = world().service<PhysicsSystem>())
        p->removeTrigger(*this);
    else
        m_physicsSlot = -1;
}

TriggerShape BoxTrigger::worldShape() const { return physics::boxOnEntity(entity(), center, size); }

// The largest absolute scale axis counts: radius 0.5 at scale (1, 2, -3) gives 1.5.
TriggerShape SphereTrigger::worldShape() const { return physics::sphereOnEntity(entity(), center, radius); }

ENGINE_REGISTER_COMPONENT(BoxTrigger);
ENGINE_REGISTER_COMPONENT(SphereTrigger);

} // namespace engine
