// Screen text placement.
#include "engine/gui/ScreenText.h"

#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "engine/gui/Screen.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(ScreenText);

glm::vec2 ScreenText::screenPoint() const {
    Screen s = screenOf(world());
    glm::vec3 p = transform().localPosition();
    return glm::vec2(p.x * float(s.width), p.y * float(s.height)) + pixelOffset;
}

} // namespace engine
