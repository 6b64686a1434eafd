// A text drawn on the screen at a viewport point (the entity's local x and y, 0..1 from the
// bottom-left) plus a pixel offset, layered by the entity's z. The enabled flag is its visibility.
#pragma once
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/gui/TextAnchor.h"

namespace engine {

class ScreenText : public Component {
public:
    /// Text shown (UTF-8; printable ASCII is guaranteed to render).
    std::string text;
    /// Font size in pixels (0 or less: the default size).
    int32_t fontSize = 0;
    /// Text colour.
    Color color{1, 1, 1, 1};
    /// Offset from the anchor point in pixels, y up.
    glm::vec2 pixelOffset{0, 0};
    /// Which point of the text sits on the anchor.
    TextAnchor alignment = TextAnchor::UpperLeft;

    void visit(FieldVisitor& v) override {
        field(v, "text", text);
        field(v, "fontSize", fontSize);
        field(v, "color", color);
        field(v, "pixelOffset", pixelOffset);
        field(v, "alignment", alignment);
    }

    /// Anchor point of the text in pixels from the bottom-left, y up.
    glm::vec2 screenPoint() const;
    /// Size used when fontSize is 0 or less.
    static constexpr int kDefaultFontSize = 16;
};

} // namespace engine
