// The scene's directional light (the first running one is used).
#pragma once
#include "engine/core/Component.h"

namespace engine {

/// Directional light shining along the entity's forward axis: lambert x colour x intensity,
/// plus an ambient term that lights every surface.
class Light : public Component {
public:
    Color color{1.0f, 0.96f, 0.88f, 1};
    float intensity = 1.0f;
    Color ambient{0.45f, 0.48f, 0.55f, 1};

    void visit(FieldVisitor& v) override {
        field(v, "color", color);
        field(v, "intensity", intensity);
        field(v, "ambient", ambient);
    }
};

} // namespace engine
