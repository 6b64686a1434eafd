// A retained UI text inside its UIRect.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/gui/TextAnchor.h"

namespace engine {

// final: GuiSystem finds widget components by their exact component type.
class UIText final : public Component {
public:
    /// Text shown.
    std::string text;
    /// Font size in reference pixels (scaled with the canvas).
    int32_t fontSize = 32;
    /// Text colour.
    Color color{1, 1, 1, 1};
    /// Placement inside the rectangle.
    TextAnchor alignment = TextAnchor::MiddleCenter;
    /// Takes taps (off by default so labels never shield buttons).
    bool raycastTarget = false;

    void visit(FieldVisitor& v) override {
        field(v, "text", text);
        field(v, "fontSize", fontSize);
        field(v, "color", color);
        field(v, "alignment", alignment);
        field(v, "raycastTarget", raycastTarget);
    }

    /// Sets the text to an integer in decimal without allocating once the string has grown.
    void setInt(int64_t value);
};

} // namespace engine
