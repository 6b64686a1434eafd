// Rectangles against the 2048 x 1536 reference screen. Each value is computed in single precision
// in a fixed order: the scaled position first, then half the scaled size ((size * factor) * 0.5)
// subtracted, so results match the authored layout tables to the last bit.
#include "game/hud/CalOnGUI.h"

#include "engine/core/World.h"
#include "engine/gui/Screen.h"

namespace game {

struct CalOnGUI::Factors {
    float x, y;
    // Upright: the layout is computed on the phone turned to landscape (the UI area's long side
    // as its width), and what lies right of the reference centre, or above it, moves by these so
    // it keeps its distance to the nearer edge of the upright area.
    float shiftX = 0, shiftY = 0;
    bool upright = false;
};

// Read on every call: the screen may change size between frames (rotation, window resize).
CalOnGUI::Factors CalOnGUI::factors() const {
    // The UI area (screen elements add its origin themselves).
    const engine::Rect a =
        engine::uiArea(engine::World::current() ? engine::screenOf(*engine::World::current()) : engine::Screen{});
    if (engine::isUpright(a)) {
        if (fitWidthUpright) return {a.width / 2048.0f, a.width / 2048.0f, 0, a.height - a.width * 0.75f, true};
        return {a.height / 2048.0f, a.width / 1536.0f, a.width - a.height, a.height - a.width, true};
    }
    const float w = a.width;
    const float h = a.height;
    return {w * (1.0f / 2048.0f), h / 1536.0f};
}

namespace {

// The rectangle of an element authored at (_x, _y), moved for the upright area.
template <class F> engine::Rect placed(engine::Rect r, const F& f, float _x, float _y) {
    if (!f.upright) return r;
    if (_x > 1024.0f) r.x += f.shiftX;
    if (_y > 768.0f) r.y += f.shiftY;
    return r;
}

struct Given {
    float x, y;
};
Given givenFactors(float screenX, float screenY) { return {screenX / 2048.0f, screenY / 1536.0f}; }

float half(float size, float factor) {
    const float scaled = size * factor;
    return scaled * 0.5f;
}

} // namespace

void CalOnGUI::visit(engine::FieldVisitor& v) { engine::field(v, "GlobalFactor", GlobalFactor); }

engine::Rect CalOnGUI::SetGUI(float _x, float _y, float _size) {
    const Factors f = factors();
    return placed({_x * f.x - half(_size, f.x), _y * f.x - half(_size, f.x), _size * f.x, _size * f.x}, f, _x, _y);
}

engine::Rect CalOnGUI::SetGUI(float _x, float _y, float _size, bool) {
    const Factors f = factors();
    return placed({_x * f.y - half(_size, f.y), _y * f.y - half(_size, f.y), _size * f.y, _size * f.y}, f, _x, _y);
}

engine::Rect CalOnGUI::SetGUI(float _x, float _y, float _sizeX, float _sizeY) {
    const Factors f = factors();
    return placed({_x * f.x - half(_sizeX, f.x), _y * f.y - half(_sizeY, f.x), _sizeX * f.x, _sizeY * f.x}, f, _x, _y);
}

engine::Rect CalOnGUI::SetGUI_Left(float _x, float _y, float _sizeX, float _sizeY) {
    const Factors f = factors();
    return placed({_x * f.x, _y * f.y - half(_sizeY, f.x), _sizeX * f.x, _sizeY * f.x}, f, _x, _y);
}

engine::Rect CalOnGUI::SetGUI(float _x, float _y, float _sizeX, float _sizeY, bool) {
    const Factors f = factors();
    return placed({_x * f.x, _y * f.y - half(_sizeY, f.x), _sizeX * f.x, _sizeY * f.x}, f, _x, _y);
}

engine::Rect CalOnGUI::SetGUI(float _x, float _y, float _sizeX, float _sizeY, bool, bool) {
    // The x offset uses the width factor while the size uses the height factor, as authored.
    const Factors f = factors();
    return placed({_x * f.x - half(_sizeX, f.x), _y * f.y - half(_sizeY, f.y), _sizeX * f.y, _sizeY * f.y}, f, _x, _y);
}

engine::Rect CalOnGUI::SetGUI(float _x, float _y, float _sizeX, float _sizeY, bool, bool, bool) {
    const Factors f = factors();
    return placed({_x * f.x - half(_sizeX, f.x), _y * f.x - half(_sizeY, f.x), _sizeX * f.x, _sizeY * f.x}, f, _x, _y);
}

engine::Rect CalOnGUI::SetGUI(float _x, float _y, float _sizeX, float _sizeY, float _screenX, float _screenY) {
    const Given k = givenFactors(_screenX, _screenY);
    return {_x * k.x - half(_sizeX, k.x), _y * k.y - half(_sizeY, k.y), _sizeX * k.x, _sizeY * k.x};
}

engine::Rect CalOnGUI::SetGUI(float _x, float _y, float _sizeX, float _sizeY, float _screenX, float _screenY, bool) {
    const Given k = givenFactors(_screenX, _screenY);
    return {_x * k.y, _y * k.y, _sizeX * k.y, _sizeY * k.y};
}

engine::Rect CalOnGUI::SetGUI(float _x, float _y, float _sizeX, float _sizeY, float _screenX, float _screenY, bool,
                              bool) {
    const Given k = givenFactors(_screenX, _screenY);
    return {_x * k.x, _y * k.x - half(_sizeY, k.x), _sizeX * k.x, _sizeY * k.x};
}

glm::vec2 CalOnGUI::SetFactor() {
    const Factors f = factors();
    return {f.x, f.y};
}

glm::vec2 CalOnGUI::SetFactor(float _screenX, float _screenY) {
    const Given k = givenFactors(_screenX, _screenY);
    return {k.x, k.y};
}

glm::vec2 CalOnGUI::GetFactor() {
    GlobalFactor = SetFactor();
    return GlobalFactor;
}

ENGINE_REGISTER_COMPONENT(CalOnGUI);

} // namespace game
