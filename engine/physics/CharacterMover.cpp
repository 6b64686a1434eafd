// The character mover: collide-and-slide moves now, path recorded for the physics phase.
#include "engine/physics/CharacterMover.h"

#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {

void CharacterMover::onEnable() {
    if (auto* p = world().service<PhysicsSystem>()) p->addMover(*this);
}

void CharacterMover::onDisable() {
    m_segmentCount = 0;
    if (m_physicsSlot < 0) return;
    if (auto* p = world().service<PhysicsSystem>())
        p->removeMover(*this);
    else
        m_physicsSlot = -1;
}

glm::vec3 CharacterMover::worldCenter() const {
    const Transform& t = entity().transform();
    // The capsule stays upright: only the offset turns with the entity.
    return t.position() + t.rotation() * center;
}

void CharacterMover::move(const glm::vec3& displacement) {
    Transform& t = entity().transform();
    glm::vec3 from = worldCenter();
    glm::vec3 moved = displacement;
    m_collidedBelow = m_collidedSides = m_collidedAbove = false;
    if (auto* p = world().service<PhysicsSystem>()) {
        PhysicsSystem::MoveResult r = p->moveCapsule(from, radius, height, skinWidth, displacement);
        moved = r.moved;
        m_collidedBelow = r.below;
        m_collidedSides = r.sides;
        m_collidedAbove = r.above;
        m_grounded = r.grounded;
    } else {
        m_grounded = false;
    }
    t.setPosition(t.position() + moved);

    // Record the path; a frame with more moves than slots folds the last continuous ones together.
    glm::vec3 to = from + moved;
    if (m_segmentCount > 0 && m_segments[m_segmentCount - 1].to == from &&
        (m_segmentCount == kMaxSegments || moved == glm::vec3(0.0f))) {
        m_segments[m_segmentCount - 1].to = to;
    } else if (m_segmentCount < kMaxSegments) {
        m_segments[m_segmentCount++] = {from, to};
    } else {
        m_segments[kMaxSegments - 1] = {from, to}; // never bridge a teleport
    }
}

ENGINE_REGISTER_COMPONENT(CharacterMover);

} // namespace engine
