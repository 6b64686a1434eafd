// Size of the drawing surface in pixels, set by the backend (headless: 1280 x 720 or --size).
#pragma once
#include <cmath>

#include "engine/core/Reflect.h"
#include "engine/core/World.h"

namespace engine {

/// Screen size service.
struct Screen {
    int width = 1280;
    int height = 720;
};

/// Screen size from the world's Screen service, or the headless default when absent. Inline: the
/// GUI pass and the HUD ask for it many times a frame.
inline Screen screenOf(const World& world) {
    if (const Screen* s = world.service<Screen>()) return *s;
    return Screen{};
}

/// Narrowest shape the game's controls are laid out for (width over height).
inline constexpr float kNarrowestUiAspect = 4.0f / 3.0f;

/// Area the game's controls and texts are laid out in, pixels from the bottom-left: the whole
/// screen, or on a screen narrower than 4:3 (a phone held upright) a centred 4:3 band of its full
/// width, so every control stays on screen and tappable. The 3D view still fills the screen.
inline Rect uiArea(const Screen& s) {
    const float w = float(s.width), h = float(s.height);
    if (w <= 0 || h <= 0 || w >= h * kNarrowestUiAspect) return Rect{0, 0, w, h};
    const float bandHeight = w / kNarrowestUiAspect;
    return Rect{0, std::floor((h - bandHeight) * 0.5f), w, bandHeight};
}
inline Rect uiAreaOf(const World& world) { return uiArea(screenOf(world)); }

} // namespace engine
