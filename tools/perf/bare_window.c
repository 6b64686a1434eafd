/* The reference point for start-up time and resident memory: a bare SDL2 window with an OpenGL
 * ES 3.0 context that clears and presents N frames (default 1) and exits. Nothing of the game.
 *
 *   cc -O2 tools/perf/bare_window.c $(pkg-config --cflags --libs sdl2 glesv2) -o bare_window
 *   SDL_VIDEODRIVER=offscreen ./bare_window [FRAMES]
 *
 * With LANERUNNER_STAMPS set it prints the monotonic clock at its first present and after its
 * last frame, as the game does (tools/perf/swap_stamps.py compares the two).
 */
#include <GLES3/gl3.h>
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static void stamp(const char* what) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    fprintf(stderr, "stamp %s %.6f\n", what, (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9);
}

int main(int argc, char** argv) {
    long frames = argc > 1 ? atol(argv[1]) : 1;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "bare_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1280, 720,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!w) {
        fprintf(stderr, "bare_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    if (!ctx) {
        fprintf(stderr, "bare_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    for (long i = 0; i < frames; ++i) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        glClearColor(0.3f, 0.5f, 0.9f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapWindow(w);
        if (i == 0 && getenv("LANERUNNER_STAMPS")) stamp("first-present");
        glFinish();
    }
    if (getenv("LANERUNNER_STAMPS")) stamp("last-frame");
    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}
