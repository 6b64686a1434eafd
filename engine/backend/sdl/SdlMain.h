// On Android SDL's Java activity calls SDL_main: this header renames the app's main() to it
// (through SDL_main.h) when the window backend is built for a phone; on desktops it is empty.
#pragma once
#if defined(__ANDROID__)
#include <SDL_main.h>
#endif
