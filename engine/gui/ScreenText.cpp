// Screen text placement.
#include "engine/gui/ScreenText.h"

#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "engine/gui/Screen.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(ScreenText);

glm::vec2 ScreenText::screenPoint() const {
    const Rect a = uiAreaOf(world());
    glm::vec3 p = transform().localPosition();
    // Local position is a fraction of the UI area, so x 0.5 in a 1280-wide area gives 640;
    // pixelOffset is added unscaled.
    return glm::vec2(a.x + p.x * a.width, a.y + p.y * a.height) + pixelOffset;
}

} // namespace engine
