#include "engine/backend/sdl/Gl.h"

#include "engine/backend/sdl/SdlApi.h"

namespace lrgl {
#define LR_GL_DEFINE(type, name) type name = nullptr;
LR_GL_FUNCTIONS(LR_GL_DEFINE)
#undef LR_GL_DEFINE
} // namespace lrgl

namespace engine::gl {

bool load(std::string& error) {
#define LR_GL_RESOLVE(type, name)                                                                  \
    lrgl::name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));                            \
    if (!lrgl::name) {                                                                             \
        error = "the OpenGL ES driver lacks " #name;                                               \
        return false;                                                                              \
    }
    LR_GL_FUNCTIONS(LR_GL_RESOLVE)
#undef LR_GL_RESOLVE
    return true;
}

} // namespace engine::gl
