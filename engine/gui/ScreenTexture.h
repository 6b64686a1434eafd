// A texture drawn on the screen: anchored at a viewport point (the entity's local x and y, 0..1
// from the bottom-left), offset and sized by a pixel inset, layered by the entity's z. The
// component's enabled flag is its visibility.
#pragma once
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

class ScreenTexture : public Component {
public:
    /// Image to draw (empty: a flat colour quad).
    TextureRef texture;
    /// Tint; 0.5 grey is neutral: drawn colour = texel x 2 x tint, clamped to 0..1.
    Color color{0.5f, 0.5f, 0.5f, 0.5f};
    /// Pixel rectangle (x, y, width, height) from the anchor point, y up.
    Rect pixelInset;
    /// Name the `click NAME` script verb finds this element by (besides the entity's name).
    std::string clickName;
    /// Acts as a button: the gamepad focus stops on it while it is shown, and the game asks
    /// GuiSystem::padPressed whether south pressed it. Set by the code that gives the element
    /// its button role (not stored in content).
    bool padButton = false;

    void visit(FieldVisitor& v) override {
        field(v, "texture", texture);
        field(v, "color", color);
        field(v, "pixelInset", pixelInset);
        field(v, "clickName", clickName);
    }

    /// Screen rectangle in pixels from the bottom-left, y up.
    Rect screenRect() const;
    /// True when the point (pixels from the bottom-left) lies inside and the element is shown.
    bool hitTest(glm::vec2 screenPoint) const;
};

} // namespace engine
