// Platform calls on SDL: checked links go to the system's URL opener (SDL_OpenURL, never a shell).
#pragma once
#include "engine/services/Platform.h"

namespace engine {

class SdlPlatform : public Platform {
public:
    /// Registers itself as the world's Platform service.
    explicit SdlPlatform(World& world) : Platform(world) {}

protected:
    void launch(const std::string& url) override;
};

} // namespace engine
