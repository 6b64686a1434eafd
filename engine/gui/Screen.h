// Size of the drawing surface in pixels, set by the backend (headless: 1280 x 720 or --size).
#pragma once
#include "engine/core/Reflect.h"

namespace engine {

/// Screen size service.
struct Screen {
    int width = 1280;
    int height = 720;
};

/// Screen size from the world's Screen service, or the headless default when absent.
class World;
Screen screenOf(const World& world);

/// Narrowest shape the game's controls are laid out for (width over height).
inline constexpr float kNarrowestUiAspect = 4.0f / 3.0f;

/// Area the game's controls and texts are laid out in, pixels from the bottom-left: the whole
/// screen, or on a screen narrower than 4:3 (a phone held upright) a centred 4:3 band of its full
/// width, so every control stays on screen and tappable. The 3D view still fills the screen.
Rect uiArea(const Screen& s);
Rect uiAreaOf(const World& world);

} // namespace engine
