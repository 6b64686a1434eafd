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
    X(SDL_GetWindowSize) \
    X(SDL_InitSubSystem) \
    X(SDL_JoystickInstanceID) \
    X(SDL_LockAudioDevice) \
    X(SDL_OpenAudioDevice) \
    X(SDL_OpenURL) \
    X(SDL_PauseAudioDevice) \
    X(SDL_PollEvent) \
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

#if defined(LR_SDL_RUNTIME)
struct Api {
#define LR_SDL_MEMBER(name) decltype(&::name) name = nullptr;
    LR_SDL_FUNCTIONS(LR_SDL_MEMBER)
#undef LR_SDL_MEMBER
};
extern Api api;
#endif

} // namespace engine::sdl

// Calls below this line go through the table. A new SDL function goes into the list above and
// here; a missing one shows as an undefined reference when the game links. The file that fills the
// table sets LR_SDL_NO_RENAME to see the library's own names.
#if defined(LR_SDL_RUNTIME) && !defined(LR_SDL_NO_RENAME)
#define SDL_CloseAudioDevice ::engine::sdl::api.SDL_CloseAudioDevice
#define SDL_CreateWindow ::engine::sdl::api.SDL_CreateWindow
#define SDL_Delay ::engine::sdl::api.SDL_Delay
#define SDL_DestroyWindow ::engine::sdl::api.SDL_DestroyWindow
#define SDL_GL_CreateContext ::engine::sdl::api.SDL_GL_CreateContext
#define SDL_GL_DeleteContext ::engine::sdl::api.SDL_GL_DeleteContext
#define SDL_GL_GetDrawableSize ::engine::sdl::api.SDL_GL_GetDrawableSize
#define SDL_GL_GetProcAddress ::engine::sdl::api.SDL_GL_GetProcAddress
#define SDL_GL_MakeCurrent ::engine::sdl::api.SDL_GL_MakeCurrent
#define SDL_GL_SetAttribute ::engine::sdl::api.SDL_GL_SetAttribute
#define SDL_GL_SetSwapInterval ::engine::sdl::api.SDL_GL_SetSwapInterval
#define SDL_GL_SwapWindow ::engine::sdl::api.SDL_GL_SwapWindow
#define SDL_GameControllerClose ::engine::sdl::api.SDL_GameControllerClose
#define SDL_GameControllerGetJoystick ::engine::sdl::api.SDL_GameControllerGetJoystick
#define SDL_GameControllerOpen ::engine::sdl::api.SDL_GameControllerOpen
#define SDL_GetCurrentVideoDriver ::engine::sdl::api.SDL_GetCurrentVideoDriver
#define SDL_GetError ::engine::sdl::api.SDL_GetError
#define SDL_GetPerformanceCounter ::engine::sdl::api.SDL_GetPerformanceCounter
#define SDL_GetPerformanceFrequency ::engine::sdl::api.SDL_GetPerformanceFrequency
#define SDL_GetPrefPath ::engine::sdl::api.SDL_GetPrefPath
#define SDL_GetWindowSize ::engine::sdl::api.SDL_GetWindowSize
#define SDL_InitSubSystem ::engine::sdl::api.SDL_InitSubSystem
#define SDL_JoystickInstanceID ::engine::sdl::api.SDL_JoystickInstanceID
#define SDL_LockAudioDevice ::engine::sdl::api.SDL_LockAudioDevice
#define SDL_OpenAudioDevice ::engine::sdl::api.SDL_OpenAudioDevice
#define SDL_OpenURL ::engine::sdl::api.SDL_OpenURL
#define SDL_PauseAudioDevice ::engine::sdl::api.SDL_PauseAudioDevice
#define SDL_PollEvent ::engine::sdl::api.SDL_PollEvent
#define SDL_QuitSubSystem ::engine::sdl::api.SDL_QuitSubSystem
#define SDL_SetHint ::engine::sdl::api.SDL_SetHint
#define SDL_UnlockAudioDevice ::engine::sdl::api.SDL_UnlockAudioDevice
#define SDL_WaitEventTimeout ::engine::sdl::api.SDL_WaitEventTimeout
#define SDL_free ::engine::sdl::api.SDL_free
#endif
