// Retained slider value range.
#include "engine/gui/UISlider.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Clamps the value to its range and maps it to a fraction, even when minValue exceeds maxValue.
ENGINE_REGISTER_COMPONENT(UISlider);

void UISlider::setValue(float v) {
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    value = std::isfinite(v) ? std::clamp(v, lo, hi) : lo;
}

float UISlider::normalizedValue() const {
    float span = maxValue - minValue;
    if (span == 0 || !std::isfinite(value)) return 0;
    // Reversed range, min 10 and max 0, value 4: -6 / -10 gives 0.6.
    return std::clamp((value - minValue) / span, 0.0f, 1.0f);
}

} // namespace engine
