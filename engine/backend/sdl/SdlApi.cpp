#define LR_SDL_NO_RENAME
#include "engine/backend/sdl/SdlApi.h"

#if defined(LR_SDL_RUNTIME)
#include <dlfcn.h>

#include <cstdlib>
#include <future>
#endif

namespace engine::sdl {

#if defined(LR_SDL_RUNTIME)

Api api;

namespace {
// The library is opened once and stays open: SDL keeps threads and atexit-time state.
enum class State { Unloaded, Loaded, Failed };
State g_state = State::Unloaded;
std::string g_error;
std::shared_future<void*> g_sdlJob; // the preload's dlopen of SDL
std::future<void> g_driverJob;      // the preload: SDL, then the start and end of an EGL display

// Only the versioned name: the unversioned one belongs to the -dev package. Looked up the usual
// way (system library folders, LD_LIBRARY_PATH), never from a path we build.
constexpr const char* kSdlName = "libSDL2-2.0.so.0";

// The EGL entry points the driver preload calls, declared here so no EGL header is needed.
using EglDisplay = void*;
using EglGetProcAddress = void* (*)(const char*);
using EglGetPlatformDisplay = EglDisplay (*)(unsigned, void*, const int*);
using EglInitialize = unsigned (*)(EglDisplay, int*, int*);
using EglTerminate = unsigned (*)(EglDisplay);
constexpr unsigned kPlatformSurfaceless = 0x31DD; // EGL_PLATFORM_SURFACELESS_MESA

/// Starts and ends a display that needs no window system: that loads the GL driver (and its
/// compiler) into the process, where the window's own display finds it already relocated. The
/// libraries stay loaded while SDL holds libEGL; nothing of the display is kept.
void warmDriver() {
    // SDL opens libEGL.so.1 for an ES context unless told to use another library.
    if (std::getenv("SDL_VIDEO_EGL_DRIVER") || std::getenv("SDL_VIDEO_GL_DRIVER")) return;
    void* egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!egl) return;
    auto getProc = reinterpret_cast<EglGetProcAddress>(dlsym(egl, "eglGetProcAddress"));
    auto initialize = reinterpret_cast<EglInitialize>(dlsym(egl, "eglInitialize"));
    auto terminate = reinterpret_cast<EglTerminate>(dlsym(egl, "eglTerminate"));
    auto platformDisplay =
        getProc ? reinterpret_cast<EglGetPlatformDisplay>(getProc("eglGetPlatformDisplayEXT")) : nullptr;
    if (initialize && terminate && platformDisplay) {
        if (EglDisplay d = platformDisplay(kPlatformSurfaceless, nullptr, nullptr);
            d && initialize(d, nullptr, nullptr))
            terminate(d);
    }
    // The handle stays open: closing it could unload the driver before SDL opens it again.
}
} // namespace

void preloadInBackground() {
    if (g_state != State::Unloaded || g_sdlJob.valid()) return;
    // One thread, SDL first: the loader takes one library at a time anyway.
    auto sdl = std::make_shared<std::promise<void*>>();
    g_sdlJob = sdl->get_future().share();
    g_driverJob = std::async(std::launch::async, [sdl] {
        sdl->set_value(dlopen(kSdlName, RTLD_NOW | RTLD_LOCAL));
        warmDriver();
    });
}

void waitForPreload() {
    if (g_driverJob.valid()) g_driverJob.get();
}

bool load(std::string& error) {
    if (g_state == State::Unloaded) {
        // A preloaded library is opened again (a second reference, at no cost) so that its load
        // error, if any, is read on this thread.
        void* pre = g_sdlJob.valid() ? g_sdlJob.get() : nullptr;
        void* lib = dlopen(kSdlName, RTLD_NOW | RTLD_LOCAL);
        if (pre) dlclose(pre);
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
void preloadInBackground() {}
void waitForPreload() {}

#endif

} // namespace engine::sdl
