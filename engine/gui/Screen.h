// Size of the drawing surface in pixels, set by the backend (headless: 1280 x 720 or --size).
#pragma once

namespace engine {

/// Screen size service.
struct Screen {
    int width = 1280;
    int height = 720;
};

/// Screen size from the world's Screen service, or the headless default when absent.
class World;
Screen screenOf(const World& world);

} // namespace engine
