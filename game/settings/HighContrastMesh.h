// Swaps its entity's mesh for a high-contrast variant when the player has chosen the
// high-contrast obstacle palette. Read once at start: the setting changes only in the menu,
// and every run builds its obstacles anew.
#pragma once
#include "engine/core/Component.h"

namespace game {

class HighContrastMesh : public engine::Component {
public:
    /// The same shape coloured in the high-contrast palette.
    engine::MeshRef mesh;

    void visit(engine::FieldVisitor& v) override;
    void start() override;
};

} // namespace game
