// Static solid box (floors, the start platform) that character movers collide with and slide along.
#pragma once
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/physics/TriggerVolume.h"

namespace engine {

class PhysicsSystem;

/// Static box collider: centre and size in the entity's local space (rotation and scale honoured).
class BoxCollider : public Component {
public:
    /// Centre of the box, local space.
    glm::vec3 center{0.0f};
    /// Full size along the local axes, before the entity's scale.
    glm::vec3 size{1.0f};

    BoxCollider() = default;
    /// Copies fields only; the copy registers itself when it is enabled.
    BoxCollider(const BoxCollider& o) : Component(o), center(o.center), size(o.size) {}

    void visit(FieldVisitor& v) override {
        field(v, "center", center);
        field(v, "size", size);
    }
    void onEnable() override;
    void onDisable() override;

    /// World-space box from the entity's current transform.
    TriggerShape worldShape() const;

private:
    friend class PhysicsSystem;
    int32_t m_physicsSlot = -1;
};

} // namespace engine
