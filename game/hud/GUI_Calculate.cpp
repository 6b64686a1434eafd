// Rectangles and font sizes against the 2048 x 1024 reference screen, in single precision and in
// a fixed order (scaled position, then half the scaled size subtracted).
#include "game/hud/GUI_Calculate.h"

#include <cmath>
#include <limits>

#include "engine/core/World.h"
#include "engine/gui/Screen.h"

namespace game {

namespace {

struct Factors {
    float x, y;
    // Upright: computed on the phone turned to landscape; what lies right of the reference
    // centre, or above it, moves by these to keep its distance to the nearer edge.
    float shiftX = 0, shiftY = 0;
    bool upright = false;
};

Factors factors() {
    // The UI area: the safe area, or the landscape band of a square-ish screen.
    const engine::Rect a =
        engine::uiArea(engine::World::current() ? engine::screenOf(*engine::World::current()) : engine::Screen{});
    if (engine::isUpright(a)) return {a.height / 2048.0f, a.width / 1024.0f, a.width - a.height, a.height - a.width, true};
    return {a.width / 2048.0f, a.height / 1024.0f};
}

float half(float size, float factor) {
    const float scaled = size * factor;
    return scaled * 0.5f;
}

// Position factors (fpx, fpy), size factors (fsx, fsy).
engine::Rect rect(glm::vec2 p, glm::vec2 s, float fpx, float fpy, float fsx, float fsy, const Factors& f) {
    engine::Rect r{p.x * fpx - half(s.x, fpx), p.y * fpy - half(s.y, fpy), s.x * fsx, s.y * fsy};
    if (f.upright) {
        if (p.x > 1024.0f) r.x += f.shiftX;
        if (p.y > 512.0f) r.y += f.shiftY;
    }
    return r;
}

} // namespace

engine::Rect GUI_Calculate::RectWithScreen_Width(glm::vec2 _position, glm::vec2 _size) {
    const Factors g = factors();
    return rect(_position, _size, g.x, g.x, g.x, g.x, g);
}

engine::Rect GUI_Calculate::RectWithScreen_Height(glm::vec2 _position, glm::vec2 _size) {
    const Factors g = factors();
    return rect(_position, _size, g.y, g.y, g.y, g.y, g);
}

engine::Rect GUI_Calculate::RectWithScrren_WidthAndHeight_SizeMix(glm::vec2 _position, glm::vec2 _size) {
    const Factors g = factors();
    return rect(_position, _size, g.x, g.y, g.x, g.y, g);
}

engine::Rect GUI_Calculate::RectWithScrren_WidthAndHeight_SizeWidth(glm::vec2 _position, glm::vec2 _size) {
    const Factors g = factors();
    return rect(_position, _size, g.x, g.y, g.x, g.x, g);
}

engine::Rect GUI_Calculate::RectWithScrren_WidthAndHeight_Sizeheight(glm::vec2 _position, glm::vec2 _size) {
    const Factors g = factors();
    return rect(_position, _size, g.x, g.y, g.y, g.y, g);
}

glm::vec2 GUI_Calculate::Factor() {
    const Factors g = factors();
    return {g.x, g.y};
}

int32_t GUI_Calculate::FontSize(int32_t _fontSize) {
    // Widened so that a huge authored size saturates instead of overflowing.
    const double scaled = std::trunc(double(factors().x * 10.0f));
    const double n = scaled * double(_fontSize);
    if (!(n > 1.0)) return 1;
    if (n >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return int32_t(n);
}

ENGINE_REGISTER_COMPONENT(GUI_Calculate);

} // namespace game
