// Screen size lookup with the headless default.
#include "engine/gui/Screen.h"

#include <cmath>

#include "engine/core/World.h"

namespace engine {

Screen screenOf(const World& world) {
    if (const Screen* s = world.service<Screen>()) return *s;
    return Screen{};
}

Rect uiArea(const Screen& s) {
    const float w = float(s.width), h = float(s.height);
    // A zero or negative size is passed through unchanged, as is a screen at exactly 4:3.
    if (w <= 0 || h <= 0 || w >= h * kNarrowestUiAspect) return Rect{0, 0, w, h};
    const float bandHeight = w / kNarrowestUiAspect;
    // Floor starts the band on a whole pixel: 900 x 1600 gives a 675-high band at y 462, not
    // 462.5.
    return Rect{0, std::floor((h - bandHeight) * 0.5f), w, bandHeight};
}

Rect uiAreaOf(const World& world) { return uiArea(screenOf(world)); }

} // namespace engine
