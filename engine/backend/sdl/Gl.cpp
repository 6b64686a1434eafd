#include "engine/backend/sdl/Gl.h"

#include "engine/backend/sdl/SdlApi.h"

namespace lrgl {
#define LR_GL_DEFINE(type, name) type name = nullptr;
LR_GL_FUNCTIONS(LR_GL_DEFINE)
#undef LR_GL_DEFINE
} // namespace lrgl

#if defined(__EMSCRIPTEN__)
// WebGL 2 through emscripten: glClientWaitSync takes a 64-bit timeout, which a pointer from the
// proc-address lookup cannot be called with ("function signature mismatch"). It is bound
// directly instead, with the only timeout WebGL 2 allows, 0: the wait polls.
extern "C" GLenum emscripten_glClientWaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout);
namespace {
GLenum GL_APIENTRY clientWaitSyncWeb(GLsync sync, GLbitfield flags, GLuint64) {
    return emscripten_glClientWaitSync(sync, flags, 0);
}
} // namespace
#endif

namespace engine::gl {

bool load(std::string& error) {
#define LR_GL_RESOLVE(type, name) \
    lrgl::name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name)); \
    if (!lrgl::name) { \
        error = "the OpenGL ES driver lacks " #name; \
        return false; \
    }
    LR_GL_FUNCTIONS(LR_GL_RESOLVE)
#undef LR_GL_RESOLVE
#if defined(__EMSCRIPTEN__)
    lrgl::glClientWaitSync = clientWaitSyncWeb;
#endif
    return true;
}

} // namespace engine::gl
