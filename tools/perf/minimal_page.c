/* The reference page for the browser's start-up time: SDL2 with a WebGL 2 context that clears and
 * presents from the browser's frame callback, and nothing of the game. Built by the browser build
 * with the game's libSDL2 and flags into build-web/bench/minimal/ (index.html beside it);
 * bench/web.mjs loads it beside the game's page. The page's clock at the end of the first frame
 * callback is in window.lrFirstFrameMs, as the game's is in Module.lanerunner.firstFrameMs.
 */
#include <GLES3/gl3.h>
#include <SDL.h>
#include <emscripten.h>

static SDL_Window* window;
static int frames;

static void frame(void) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    glClearColor(0.1f, 0.16f, 0.34f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    if (++frames == 1) EM_ASM({ window.lrFirstFrameMs = performance.now(); });
}

int main(void) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    int w = EM_ASM_INT({ return window.innerWidth * window.devicePixelRatio; });
    int h = EM_ASM_INT({ return window.innerHeight * window.devicePixelRatio; });
    window = SDL_CreateWindow("minimal", 0, 0, w, h, SDL_WINDOW_OPENGL);
    if (!window || !SDL_GL_CreateContext(window)) return 1;
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}
