// Placement of a retained UI widget inside its parent widget (or the canvas): anchors as
// fractions of the parent, a pivot, an offset and a size in reference pixels, y up.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

// final: GuiSystem finds widget components by their exact component type.
class UIRect final : public Component {
public:
    /// Lower-left anchor as a fraction of the parent rectangle.
    glm::vec2 anchorMin{0.5f, 0.5f};
    /// Upper-right anchor; equal to anchorMin for a fixed-size widget, (1, 1) with (0, 0) to stretch.
    glm::vec2 anchorMax{0.5f, 0.5f};
    /// Point of the widget placed at the anchor (0..1 of its own size).
    glm::vec2 pivot{0.5f, 0.5f};
    /// Offset of the pivot from the anchor point, reference pixels.
    glm::vec2 position{0, 0};
    /// Size added to the anchors' span, reference pixels (the whole size when the anchors meet).
    glm::vec2 size{100, 100};

    void visit(FieldVisitor& v) override {
        field(v, "anchorMin", anchorMin);
        field(v, "anchorMax", anchorMax);
        field(v, "pivot", pivot);
        field(v, "position", position);
        field(v, "size", size);
    }

    /// Rectangle on screen in pixels from the bottom-left, y up, from the last layout.
    const Rect& screenRect() const { return m_screenRect; }
    /// Places the widget inside a parent rectangle (screen pixels, y up) at a canvas scale.
    void layout(const Rect& parent, float scale);
    /// The same with another placement (the widget's upright one).
    void layoutAs(const Rect& parent, float scale, glm::vec2 aMin, glm::vec2 aMax, glm::vec2 piv, glm::vec2 pos,
                  glm::vec2 sz);

private:
    Rect m_screenRect;
};

} // namespace engine
