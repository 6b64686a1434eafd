// A retained UI slider: a background bar and a fill growing from the left with the value.
#pragma once
#include "engine/core/Component.h"

namespace engine {

// final: GuiSystem finds widget components by their exact component type.
class UISlider final : public Component {
public:
    /// Current value; kept within minValue..maxValue by setValue and at each layout.
    float value = 0;
    float minValue = 0;
    float maxValue = 1;
    /// Whether dragging the pointer over it changes the value.
    bool interactable = true;
    /// Colours of the bar and of its fill.
    Color backgroundColor{0.2f, 0.2f, 0.2f, 0.8f};
    Color fillColor{0.3f, 0.8f, 0.3f, 1.0f};
    /// Optional fill texture.
    TextureRef fillTexture;

    void visit(FieldVisitor& v) override {
        field(v, "value", value);
        field(v, "minValue", minValue);
        field(v, "maxValue", maxValue);
        field(v, "interactable", interactable);
        field(v, "backgroundColor", backgroundColor);
        field(v, "fillColor", fillColor);
        field(v, "fillTexture", fillTexture);
    }

    /// Sets the value clamped to the range.
    void setValue(float v);
    /// Value as a fraction 0..1 of the range.
    float normalizedValue() const;
};

} // namespace engine
