// Root of a tree of retained UI widgets: lays its children out at a reference resolution scaled
// to the screen and draws them above the screen elements.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

// final: GuiSystem finds widget components by their exact component type.
class Canvas final : public Component {
public:
    /// Resolution the widgets are authored for, in pixels.
    glm::vec2 referenceResolution{2048, 1536};
    /// Blend of the scale between width (0) and height (1), in log space.
    float matchWidthOrHeight = 0.5f;
    /// Canvases draw and take taps in ascending order (ties: creation order; later on top).
    int32_t sortOrder = 0;
    /// Never scale beyond what keeps the whole reference layout inside the screen: on a very
    /// wide or very tall screen the width-height blend alone pushes edge controls off it.
    bool fitInside = false;
    /// Played when a button of this canvas clicks (none when empty).
    SoundRef clickSound;

    void visit(FieldVisitor& v) override {
        field(v, "referenceResolution", referenceResolution);
        field(v, "matchWidthOrHeight", matchWidthOrHeight);
        field(v, "sortOrder", sortOrder);
        field(v, "fitInside", fitInside);
        field(v, "clickSound", clickSound);
    }

    /// Factor from reference pixels to screen pixels for a screen size.
    float scaleFor(float screenWidth, float screenHeight) const;
};

} // namespace engine
