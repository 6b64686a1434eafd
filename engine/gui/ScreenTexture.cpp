// Screen texture placement and hit test.
#include "engine/gui/ScreenTexture.h"

#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "engine/gui/Screen.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(ScreenTexture);

Rect ScreenTexture::screenRect() const {
    const Rect a = uiAreaOf(world());
    glm::vec3 p = transform().localPosition();
    Rect r{a.x + p.x * a.width + pixelInset.x, a.y + p.y * a.height + pixelInset.y, pixelInset.width,
           pixelInset.height};
    // A negative size mirrors the image; the covered area is the same rectangle.
    if (r.width < 0) {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0) {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

bool ScreenTexture::hitTest(glm::vec2 point) const {
    if (!isRunning()) return false;
    Rect r = tapTarget(screenRect(), minTapSize(screenOf(world())));
    return point.x >= r.x && point.x < r.x + r.width && point.y >= r.y && point.y < r.y + r.height;
}

} // namespace engine
