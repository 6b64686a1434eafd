/*
 * Fills the renderer's GL entry points by handing loadFrom a lookup through SDL.
 */
#include "engine/backend/sdl/GlLoader.h"

#include "engine/backend/gl/Gl.h"
#include "engine/backend/sdl/SdlApi.h"

namespace engine::gl {

bool load(std::string& error) {
    return loadFrom([](const char* name) { return SDL_GL_GetProcAddress(name); }, error);
}

} // namespace engine::gl
