// Static box colliders register with the physics service while they run.
#include "engine/physics/BoxCollider.h"

#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/detail/Geometry.h"

namespace engine {

void BoxCollider::onEnable() {
    if (auto* p = world().service<PhysicsSystem>()) p->addCollider(*this);
}

void BoxCollider::onDisable() {
    if (m_physicsSlot < 0) return;
    if (auto* p = world().service<PhysicsSystem>())
        p->removeCollider(*this);
    else
        m_physicsSlot = -1;
}

TriggerShape BoxCollider::worldShape() const { return physics::boxOnEntity(entity(), center, size); }

ENGINE_REGISTER_COMPONENT(BoxCollider);

} // namespace engine
