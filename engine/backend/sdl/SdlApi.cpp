#define LR_SDL_NO_RENAME
#include "engine/backend/sdl/SdlApi.h"

#if defined(LR_SDL_RUNTIME)
#include <dlfcn.h>
#endif

namespace engine::sdl {

#if defined(LR_SDL_RUNTIME)

Api api;

namespace {
// The library is opened once and stays open: SDL keeps threads and atexit-time state.
enum class State { Unloaded, Loaded, Failed };
State g_state = State::Unloaded;
std::string g_error;
} // namespace

bool load(std::string& error) {
    if (g_state == State::Unloaded) {
        // Only the versioned name: the unversioned one belongs to the -dev package. Looked up the
        // usual way (system library folders, LD_LIBRARY_PATH), never from a path we build.
        void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = dlerror();
            g_error = std::string("cannot load SDL2 (libSDL2-2.0.so.0): ") + (why ? why : "not found");
            g_state = State::Failed;
        } else {
            Api table;
            const char* missing = nullptr;
#define LR_SDL_RESOLVE(name) \
    if (!missing) { \
        table.name = reinterpret_cast<decltype(table.name)>(dlsym(lib, #name)); \
        if (!table.name) missing = #name; \
    }
            LR_SDL_FUNCTIONS(LR_SDL_RESOLVE)
#undef LR_SDL_RESOLVE
            if (missing) {
                g_error = std::string("the SDL2 library found lacks ") + missing + " (SDL 2.0.14 or later is needed)";
                g_state = State::Failed;
                dlclose(lib);
            } else {
                api = table;
                g_state = State::Loaded;
            }
        }
    }
    if (g_state == State::Failed) error = g_error;
    return g_state == State::Loaded;
}

#else

bool load(std::string&) { return true; }

#endif

} // namespace engine::sdl
