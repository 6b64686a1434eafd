// Base of the trigger volume components (box and sphere): registration with the physics system
// and the world placement it refreshes every physics phase.
#pragma once
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

class PhysicsSystem;

/// A trigger volume's shape in world space, as placed at the last physics phase.
struct TriggerShape {
    enum Kind : uint8_t { Box, Sphere } kind = Box;
    /// World centre.
    glm::vec3 center{0.0f};
    /// Box: unit axes in world space (columns of the entity's rotation).
    glm::vec3 axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    /// Box: half sizes along the axes (entity scale included); sphere: x is the radius.
    glm::vec3 half{0.5f};
    /// Box: the axes are exactly the world axes (no rotation), so overlap tests take a short cut.
    bool aligned = true;
};

/// A volume that reports entries (onTriggerEnter) on its entity's components; no collision response.
class TriggerVolume : public Component {
public:
    TriggerVolume() = default;
    /// Copies fields only; the copy registers itself when it is enabled.
    TriggerVolume(const TriggerVolume& o) : Component(o) {}

    void onEnable() override;
    void onDisable() override;

    /// World-space shape from the entity's current transform (scale honoured).
    virtual TriggerShape worldShape() const = 0;

private:
    friend class PhysicsSystem;
    int32_t m_physicsSlot = -1; // slot in the physics system, -1 when not registered
};

} // namespace engine
