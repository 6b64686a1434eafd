/* A second reference point for resident memory: the bare window of bare_window.c that also draws
 * one full-screen textured, lit quad each frame (one small shader, one 256 x 256 texture). What it
 * adds over the bare window is what the software rasteriser costs as soon as anything is drawn
 * (its compiler's code and the compiled shader), before any game.
 *
 *   cc -O2 tools/perf/one_layer.c $(pkg-config --cflags --libs sdl2 glesv2) -o one_layer
 *   SDL_VIDEODRIVER=offscreen ./one_layer [FRAMES]
 *
 * With ONE_LAYER_STATS=N it prints the median, p99 and max frame time over the frames after N
 * (each frame from its start until the swap and glFinish return), as the game's
 * LANERUNNER_FRAME_STATS does.
 */
#include <GLES3/gl3.h>
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
static int cmp(const void* a, const void* b) {
    double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}
static GLuint sh(GLenum t, const char* s) {
    GLuint h = glCreateShader(t);
    glShaderSource(h, 1, &s, 0);
    glCompileShader(h);
    return h;
}
int main(int argc, char** argv) {
    long frames = argc > 1 ? atol(argv[1]) : 1;
    SDL_Init(SDL_INIT_VIDEO);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* w = SDL_CreateWindow("l", 0, 0, 1280, 720, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    SDL_GL_SetSwapInterval(0);
    const char* vs = "#version 300 es\nin vec2 p; out vec2 uv; void main(){uv=p*0.5+0.5; gl_Position=vec4(p,0,1);}";
    const char* fs = "#version 300 es\nprecision mediump float; in vec2 uv; uniform sampler2D t; out vec4 o; void "
                     "main(){vec3 n=normalize(vec3(uv-0.5,1.0)); o=texture(t,uv)*max(dot(n,vec3(0,0,1)),0.2);}";
    GLuint pr = glCreateProgram();
    glAttachShader(pr, sh(GL_VERTEX_SHADER, vs));
    glAttachShader(pr, sh(GL_FRAGMENT_SHADER, fs));
    glBindAttribLocation(pr, 0, "p");
    glLinkProgram(pr);
    float q[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    GLuint vao, vbo, tex;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof q, q, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, 0, 0, 0);
    static unsigned char px[256 * 256 * 4];
    for (int i = 0; i < 256 * 256 * 4; i++) px[i] = (unsigned char)(i * 7);
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const char* statsEnv = getenv("ONE_LAYER_STATS");
    long from = statsEnv ? atol(statsEnv) : -1, measured = 0;
    double* times = statsEnv && frames > from ? malloc(sizeof(double) * (size_t)(frames - from)) : 0;
    double freq = (double)SDL_GetPerformanceFrequency();
    for (long i = 0; i < frames; ++i) {
        double t0 = (double)SDL_GetPerformanceCounter() / freq;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        glClearColor(0.3f, 0.5f, 0.9f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(pr);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        SDL_GL_SwapWindow(w);
        glFinish();
        if (times && i >= from) times[measured++] = ((double)SDL_GetPerformanceCounter() / freq - t0) * 1000.0;
    }
    if (measured > 0) {
        qsort(times, (size_t)measured, sizeof(double), cmp);
        long p99 = (long)(0.99 * (double)measured);
        if (p99 >= measured) p99 = measured - 1;
        fprintf(stderr, "frame stats over %ld frames: median frame %.2f ms (p99 %.2f, max %.2f)\n", measured,
                times[measured / 2], times[p99], times[measured - 1]);
    }
    return 0;
}
