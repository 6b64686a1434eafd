// Canvas scaling from the reference resolution to the screen.
#include "engine/gui/Canvas.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Computes the canvas scale, falling back to 1 for non-positive sizes.
ENGINE_REGISTER_COMPONENT(Canvas);

float Canvas::scaleFor(float screenWidth, float screenHeight) const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenWidth <= 0 || screenHeight <= 0) return 1;
    float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    float lw = std::log2(screenWidth / referenceResolution.x);
    float lh = std::log2(screenHeight / referenceResolution.y);
    // For 4096x1536 against 2048x1536, lw = 1 and lh = 0, so m = 0.5 gives 2^0.5, about 1.41.
    return std::exp2(lw + (lh - lw) * m);
}

} // namespace engine
