// The SDL2 functions the window backend calls. On desktop Linux the game does not link SDL: the
// library (and through it the GL driver) is opened at run time, only when a window is wanted, so
// a headless run never pays for loading SDL and the fifty-odd libraries it pulls in. Every other
// build links SDL directly and these names are the library's own.
#pragma once
#include <string>

#include <SDL.h>

#define LR_SDL_FUNCTIONS(X) \
    X(SDL_CloseAudioDevice) \
    X(SDL_CreateWindow) \
    X(SDL_Delay) \
    X(SDL_DestroyWindow) \
    X(SDL_GL_CreateContext) \
    X(SDL_GL_DeleteContext) \
    X(SDL_GL_GetDrawableSize) \
    X(SDL_GL_GetProcAddress) \
    X(SDL_GL_MakeCurrent) \
    X(SDL_GL_SetAttribute) \
    X(SDL_GL_SetSwapInterval) \
    X(SDL_GL_SwapWindow) \
    X(SDL_GameControllerClose) \
    X(SDL_GameControllerGetJoystick) \
    X(SDL_GameControllerOpen) \
    X(SDL_GetCurrentVideoDriver) \
    X(SDL_GetError) \
    X(SDL_GetPerformanceCounter) \
    X(SDL_GetPerformanceFrequency) \
    X(SDL_GetPrefPath) \
    X(SDL_GetWindowID) \
    X(SDL_GetWindowSize) \
    X(SDL_InitSubSystem) \
    X(SDL_JoystickInstanceID) \
    X(SDL_LockAudioDevice) \
    X(SDL_OpenAudioDevice) \
    X(SDL_OpenURL) \
    X(SDL_PauseAudioDevice) \
    X(SDL_PollEvent) \
    X(SDL_PushEvent) \
    X(SDL_QuitSubSystem) \
    X(SDL_SetHint) \
    X(SDL_UnlockAudioDevice) \
    X(SDL_WaitEventTimeout) \
    X(SDL_free)

namespace engine::sdl {

/// Makes SDL callable: opens the library on first use (a no-op where SDL is linked). False, with
/// the reason in `error`, when it cannot be found or lacks a function; nothing SDL may then be
/// called. Main thread only.
bool load(std::string& error);

/// Starts loading SDL and the GL driver on a worker thread, for a window opened soon: the
/// libraries' loading and relocation (tens of milliseconds) overlap the game's own start-up.
/// Best effort: where anything is missing, the window's own start finds and reports it. A no-op
/// where SDL is linked. Main thread only, before any other call here.
void preloadInBackground();
/// Waits for the driver half of preloadInBackground (if it was started); called before the
/// window's GL start, so the driver is never set up on two threads at once.
void waitForPreload();

#if defined(LR_SDL_RUNTIME)
struct Api {
#define LR_SDL_MEMBER(name) decltype(&::name) name = nullptr;
    LR_SDL_FUNCTIONS(LR_SDL_MEMBER)
#undef LR_SDL_MEMBER
};
extern Api api;
#endif

} // namespace engine::sdl

// The backend's code lives in namespace engine, so its plain calls (SDL_CreateWindow(...)) find
// these names before the library's own: each is a variable holding the function, and a call
// through a variable makes no argument-dependent lookup that could reach the library's
// declaration. With the library opened at run time they are the table's entries; linked, the
// library's functions themselves. Code outside namespace engine (a test) takes them with a
// using-declaration; a call that misses them shows as an undefined reference where SDL is not
// linked. A new SDL function goes into the list above only. The file that fills the table
// (LR_SDL_NO_RENAME) sees the library's own names.
#if !defined(LR_SDL_NO_RENAME)
namespace engine {
#if defined(LR_SDL_RUNTIME)
#define LR_SDL_ALIAS(name) inline auto& name = ::engine::sdl::api.name;
#else
#define LR_SDL_ALIAS(name) inline constexpr auto name = &::name;
#endif
LR_SDL_FUNCTIONS(LR_SDL_ALIAS)
#undef LR_SDL_ALIAS
} // namespace engine
#endif
