// Sphere-shaped trigger volume; the radius grows with the entity's largest scale axis.
#pragma once
#include "engine/physics/TriggerVolume.h"

namespace engine {

/// Sphere trigger: centre in local space and radius.
class SphereTrigger : public TriggerVolume {
public:
    /// Centre of the sphere, local space.
    glm::vec3 center{0.0f};
    /// Radius before the entity's scale (the largest scale axis applies).
    float radius = 0.5f;

    void visit(FieldVisitor& v) override {
        field(v, "center", center);
        field(v, "radius", radius);
    }
    /// World-space sphere from the entity's current transform.
    TriggerShape worldShape() const override;
};

} // namespace engine
