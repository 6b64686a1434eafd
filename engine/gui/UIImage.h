// A retained UI image or panel: a flat colour or a tinted texture over its UIRect.
#pragma once
#include "engine/core/Component.h"

namespace engine {

// final: GuiSystem finds widget components by their exact component type.
class UIImage final : public Component {
public:
    /// Colour (multiplies the texture when there is one).
    Color color{1, 1, 1, 1};
    /// Optional texture.
    TextureRef texture;
    /// Takes taps: shields whatever lies under it from clicks.
    bool raycastTarget = true;

    void visit(FieldVisitor& v) override {
        field(v, "color", color);
        field(v, "texture", texture);
        field(v, "raycastTarget", raycastTarget);
    }
};

} // namespace engine
