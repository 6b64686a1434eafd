// Box-shaped trigger volume, oriented and scaled with its entity.
#pragma once
#include "engine/physics/TriggerVolume.h"

namespace engine {

/// Box trigger: centre and size in the entity's local space.
class BoxTrigger : public TriggerVolume {
public:
    /// Centre of the box, local space.
    glm::vec3 center{0.0f};
    /// Full size of the box along the local axes, before the entity's scale.
    glm::vec3 size{1.0f};

    void visit(FieldVisitor& v) override {
        field(v, "center", center);
        field(v, "size", size);
    }
    /// World-space box from the entity's current transform.
    TriggerShape worldShape() const override;
};

} // namespace engine
