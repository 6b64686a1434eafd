// Headless platform: links are checked and recorded ("link URL") but never opened; quit and the
// frame rate are plain state the runner reads.
#pragma once
#include "engine/services/Platform.h"

namespace engine {

class HeadlessPlatform : public Platform {
public:
    /// Registers itself as the world's Platform service.
    explicit HeadlessPlatform(World& world) : Platform(world) {}
};

} // namespace engine
