// Screen-scaled GUI rectangles against a 2048 x 1536 reference screen. Not attached to a scene
// object: the HUD and the loading bar each make their own and keep it in a shared_ptr.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace game {

class CalOnGUI : public engine::Component {
public:
    // Written only by GetFactor.
    glm::vec2 GlobalFactor{0.0f, 0.0f};
    // Upright, the HUD lays out on the phone turned to landscape and keeps each element's
    // distance to the nearer edge; with this set (a layout that spans the width, as the loading
    // bar) the reference width is fitted to the upright width instead and only the lower half
    // moves down to keep its distance to the bottom. Not authored.
    bool fitWidthUpright = false;

    void visit(engine::FieldVisitor& v) override;

    // fx = W / 2048 and fy = H / 1536 of the current screen; the flags only pick the overload.
    engine::Rect SetGUI(float _x, float _y, float _size);
    engine::Rect SetGUI(float _x, float _y, float _size, bool useY);
    engine::Rect SetGUI(float _x, float _y, float _sizeX, float _sizeY);
    engine::Rect SetGUI_Left(float _x, float _y, float _sizeX, float _sizeY);
    engine::Rect SetGUI(float _x, float _y, float _sizeX, float _sizeY, bool nonCenter);
    engine::Rect SetGUI(float _x, float _y, float _sizeX, float _sizeY, bool nonCenter, bool extra);
    engine::Rect SetGUI(float _x, float _y, float _sizeX, float _sizeY, bool nonCenter, bool extra, bool Center);
    // kx = _screenX / 2048 and ky = _screenY / 1536 of a given screen size.
    engine::Rect SetGUI(float _x, float _y, float _sizeX, float _sizeY, float _screenX, float _screenY);
    engine::Rect SetGUI(float _x, float _y, float _sizeX, float _sizeY, float _screenX, float _screenY, bool nonCenter);
    engine::Rect SetGUI(float _x, float _y, float _sizeX, float _sizeY, float _screenX, float _screenY, bool nonCenter,
                        bool center);

    // (fx, fy) of the current screen.
    glm::vec2 SetFactor();
    // (kx, ky) of the given screen size.
    glm::vec2 SetFactor(float _screenX, float _screenY);
    // Stores (fx, fy) in GlobalFactor and returns it.
    glm::vec2 GetFactor();

private:
    struct Factors;
    Factors factors() const;
};

} // namespace game
