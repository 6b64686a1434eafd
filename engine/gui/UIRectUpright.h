// The placement a widget takes on an upright screen (a phone held upright), beside its UIRect:
// the same anchors, pivot, offset and size in reference pixels, and optionally its own font size.
// Without one a widget keeps its UIRect's placement upright too.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

// final: GuiSystem finds widget components by their exact component type.
class UIRectUpright final : public Component {
public:
    /// As UIRect's, used while the UI area is taller than wide.
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 position{0, 0};
    glm::vec2 size{100, 100};
    /// Font size of the widget's UIText upright, reference pixels; 0 keeps the UIText's.
    int32_t fontSize = 0;

    void visit(FieldVisitor& v) override {
        field(v, "anchorMin", anchorMin);
        field(v, "anchorMax", anchorMax);
        field(v, "pivot", pivot);
        field(v, "position", position);
        field(v, "size", size);
        field(v, "fontSize", fontSize);
    }
};

} // namespace engine
