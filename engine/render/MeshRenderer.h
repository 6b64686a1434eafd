// Draws a mesh with a material at its entity's transform (batched by mesh and material).
#pragma once
#include "engine/core/Component.h"

namespace engine {

/// Renders `mesh` with `material` while the component runs; empty references draw nothing.
class MeshRenderer : public Component {
public:
    MeshRef mesh;
    MaterialRef material;
    /// Per-renderer tint multiplied with the material colour; renderers that differ only in
    /// tint still share one instanced draw (e.g. a runner's body parts on one box mesh).
    Color color;

    void visit(FieldVisitor& v) override {
        field(v, "mesh", mesh);
        field(v, "material", material);
        field(v, "color", color);
    }
};

} // namespace engine
