#define LR_SDL_NO_RENAME
#include "engine/backend/sdl/SdlApi.h"

#if defined(LR_SDL_RUNTIME)
#include <dlfcn.h>

#include <link.h>

#include <cstdlib>
#include <future>
#include <set>
#endif

namespace engine::sdl {

#if defined(LR_SDL_RUNTIME)

Api api;

namespace {
// The library is opened once and stays open: SDL keeps threads and atexit-time state.
enum class State { Unloaded, Loaded, Failed };
State g_state = State::Unloaded;
std::string g_error;
std::future<void> g_driverJob; // the preload: SDL, then the start and end of an EGL display

// Only the versioned name: the unversioned one belongs to the -dev package. Looked up the usual
// way (system library folders, LD_LIBRARY_PATH), never from a path we build.
constexpr const char* kSdlName = "libSDL2-2.0.so.0";

/// SDL opened and its functions looked up, or why not.
struct Opened {
    Api table;
    std::string error; // empty: the table is complete
};
std::future<Opened> g_sdlJob; // the preload's open of SDL

Opened open() {
    Opened out;
    void* lib = dlopen(kSdlName, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        out.error = std::string("cannot load SDL2 (libSDL2-2.0.so.0): ") + (why ? why : "not found");
        return out;
    }
    const char* missing = nullptr;
#define LR_SDL_RESOLVE(name) \
    if (!missing) { \
        out.table.name = reinterpret_cast<decltype(out.table.name)>(dlsym(lib, #name)); \
        if (!out.table.name) missing = #name; \
    }
    LR_SDL_FUNCTIONS(LR_SDL_RESOLVE)
#undef LR_SDL_RESOLVE
    if (missing) {
        out.error = std::string("the SDL2 library found lacks ") + missing + " (SDL 2.0.14 or later is needed)";
        dlclose(lib);
    }
    return out;
}

/// The file names of the objects loaded in the process now, as the loader gives them.
std::set<std::string> loadedObjects() {
    std::set<std::string> out;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && info->dlpi_name[0])
                static_cast<std::set<std::string>*>(data)->insert(info->dlpi_name);
            return 0;
        },
        &out);
    return out;
}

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
    if (!initialize || !terminate || !platformDisplay) return;
    const std::set<std::string> before = loadedObjects();
    EglDisplay d = platformDisplay(kPlatformSurfaceless, nullptr, nullptr);
    if (!d || !initialize(d, nullptr, nullptr)) return;
    // Ending the display unloads the driver: each object it brought in gets one more reference
    // first (by the name the loader itself reports; RTLD_NOLOAD opens nothing new), so it stays
    // relocated for the window's display. The handles, and libEGL's, are kept for the process's life.
    for (const std::string& name : loadedObjects())
        if (!before.count(name)) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
    terminate(d);
}
} // namespace

void preloadInBackground() {
    if (g_state != State::Unloaded || g_sdlJob.valid()) return;
    // One thread, SDL first (its functions looked up there too: the loader's lock, held while the
    // driver loads, would otherwise hold the main thread's lookups); then the driver.
    auto sdl = std::make_shared<std::promise<Opened>>();
    g_sdlJob = sdl->get_future();
    g_driverJob = std::async(std::launch::async, [sdl] {
        sdl->set_value(open());
        warmDriver();
    });
}

void waitForPreload() {
    if (g_driverJob.valid()) g_driverJob.get();
}

bool load(std::string& error) {
    if (g_state == State::Unloaded) {
        Opened opened = g_sdlJob.valid() ? g_sdlJob.get() : open();
        if (!opened.error.empty()) {
            g_error = std::move(opened.error);
            g_state = State::Failed;
        } else {
            api = opened.table;
            g_state = State::Loaded;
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
