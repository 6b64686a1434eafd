// Size of the drawing surface in pixels, set by the backend (headless: 1280 x 720 or --size).
#pragma once
#include <algorithm>
#include <cmath>

#include "engine/core/Reflect.h"
#include "engine/core/World.h"

namespace engine {

/// Screen size service.
struct Screen {
    int width = 1280;
    int height = 720;
    /// Safe-area insets in pixels (a notch, rounded corners, a gesture bar): the game's controls
    /// and texts stay inside them; the 3D view still fills the screen.
    int insetLeft = 0, insetTop = 0, insetRight = 0, insetBottom = 0;
    /// Pixels per density-independent pixel (1 on a desktop, 2.625 on a 420 dpi phone): tap
    /// targets are at least 48 of them.
    float dpScale = 1;
};

/// Screen size from the world's Screen service, or the headless default when absent. Inline: the
/// GUI pass and the HUD ask for it many times a frame.
inline Screen screenOf(const World& world) {
    if (const Screen* s = world.service<Screen>()) return *s;
    return Screen{};
}

/// Narrowest landscape shape the game's controls are laid out for as they are (width over height).
inline constexpr float kNarrowestUiAspect = 4.0f / 3.0f;

/// The screen less its safe-area insets, pixels from the bottom-left (insets that leave nothing
/// are ignored).
inline Rect safeArea(const Screen& s) {
    const float w = float(s.width), h = float(s.height);
    const float l = float(std::max(0, s.insetLeft)), r = float(std::max(0, s.insetRight));
    const float t = float(std::max(0, s.insetTop)), b = float(std::max(0, s.insetBottom));
    if (l + r >= w || t + b >= h) return Rect{0, 0, w, h};
    return Rect{l, b, w - l - r, h - t - b};
}

/// The area is a phone held upright (taller than wide): controls use the upright layout.
inline bool isUpright(const Rect& area) { return area.height > area.width && area.width > 0; }

/// Area the game's controls and texts are laid out in, pixels from the bottom-left: the safe area;
/// on a landscape screen narrower than 4:3 (a square-ish window) a centred 4:3 band of its full
/// width, so every control stays on screen. Upright screens use the whole safe area with the
/// upright layout (isUpright). The 3D view still fills the screen.
inline Rect uiArea(const Screen& s) {
    const Rect a = safeArea(s);
    if (a.width <= 0 || a.height <= 0 || a.width >= a.height * kNarrowestUiAspect || isUpright(a)) return a;
    const float bandHeight = a.width / kNarrowestUiAspect;
    return Rect{a.x, a.y + std::floor((a.height - bandHeight) * 0.5f), a.width, bandHeight};
}
inline Rect uiAreaOf(const World& world) { return uiArea(screenOf(world)); }

/// Smallest side of a tap target on this screen, pixels (48 dp).
inline float minTapSize(const Screen& s) { return 48.0f * (s.dpScale > 0 ? s.dpScale : 1.0f); }

/// The area a control takes taps in: what it draws, grown about its centre to at least minTap on
/// each side.
inline Rect tapTarget(Rect r, float minTap) {
    if (r.width < minTap) {
        r.x -= (minTap - r.width) * 0.5f;
        r.width = minTap;
    }
    if (r.height < minTap) {
        r.y -= (minTap - r.height) * 0.5f;
        r.height = minTap;
    }
    return r;
}

} // namespace engine
