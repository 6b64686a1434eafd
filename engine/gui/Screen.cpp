// Screen size lookup with the headless default.
#include "engine/gui/Screen.h"

#include "engine/core/World.h"

namespace engine {

Screen screenOf(const World& world) {
    if (const Screen* s = world.service<Screen>()) return *s;
    return Screen{};
}

} // namespace engine
