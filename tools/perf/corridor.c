/* Frame pacing reference: a window drawing what the run frame draws at its simplest, with the
 * game's frame loop and none of the game. A sky and 240 lit, textured, fogged boxes standing as
 * the two sides of a street seen from the runner's eye, in one instanced draw, with the game's
 * shading model (lighting and fog per vertex, one texture fetch and a mix per pixel); two frames
 * in flight (each frame first waits on the fence of the frame before last), then swap.
 *
 * On screens above 1.15 megapixels --scaled draws the street at that pixel count and scales it
 * up with one linear blit, as the game does; --empty draws nothing but the clear (what the
 * driver's present costs alone); --blit-only clears the small target and blits it (the blit and
 * the present without the street); --quad draws the street up with a full-screen triangle
 * instead (--nearest: unfiltered; --fetch: each pixel read with texelFetch, for an exact 2x).
 *
 *   cc -O2 tools/perf/corridor.c $(pkg-config --cflags --libs sdl2 glesv2) -lm -o corridor
 * The browser build makes a page of it (build-web/bench/corridor/, --size from the address's
 * ?size=WxH, frames from the browser's frame callback; the stats in window.lrCorridor).
 *   SDL_VIDEODRIVER=offscreen ./corridor [--size WxH] [--frames N] [--from N] [--scaled] [--empty]
 *       [--blit-only] [--log FILE] [--ppm FILE]
 *
 * Prints "frame stats over N frames: median frame M ms (p99 P, max X)" over the frames after
 * --from (default 400), each frame timed from its start to the return of the swap, as the game's
 * LANERUNNER_FRAME_STATS does; --log writes one line per frame: frame, total, fence wait, submit
 * and swap in milliseconds; --ppm saves the last frame.
 */
#include <GLES3/gl3.h>
#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static GLuint shader(GLenum type, const char* src) {
    GLuint h = glCreateShader(type);
    glShaderSource(h, 1, &src, 0);
    glCompileShader(h);
    GLint ok = 0;
    glGetShaderiv(h, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(h, sizeof log, 0, log);
        fprintf(stderr, "corridor: shader: %s\n", log);
        exit(1);
    }
    return h;
}

static GLuint program(const char* vs, const char* fs) {
    GLuint p = glCreateProgram();
    glAttachShader(p, shader(GL_VERTEX_SHADER, vs));
    glAttachShader(p, shader(GL_FRAGMENT_SHADER, fs));
    glLinkProgram(p);
    return p;
}

#define SKY_FUNC                                                                                                   \
    "uniform vec3 uSkyTop; uniform vec3 uSkyBottom; uniform float uHorizon;\n"                                     \
    "vec3 skyColor(float s) { float t = clamp((s - uHorizon) / max(1.0 - uHorizon, 0.05), 0.0, 1.0);\n"           \
    "  t = 1.0 - (1.0 - t) * (1.0 - t); return mix(uSkyBottom, uSkyTop, t); }\n"

static const char* kSkyVs = "#version 300 es\nout float vY;\nvoid main() {\n"
                            "  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;\n"
                            "  vY = p.y * 0.5 + 0.5; gl_Position = vec4(p, 1.0, 1.0); }\n";
static const char* kSkyFs = "#version 300 es\nprecision mediump float;\n" SKY_FUNC
                            "in float vY; out vec4 o;\nvoid main() { vec3 c = skyColor(vY);\n"
                            "  float h = max(0.0, 1.0 - abs(vY - uHorizon) * 9.0); o = vec4(c + 0.08 * h * h, 1.0); }\n";
static const char* kBoxVs =
    "#version 300 es\n" SKY_FUNC
    "layout(location = 0) in vec3 aPos; layout(location = 1) in vec3 aNormal; layout(location = 2) in vec2 aUV;\n"
    "layout(location = 4) in vec4 iRow0; layout(location = 5) in vec4 iRow1; layout(location = 6) in vec4 iRow2;\n"
    "uniform mat4 uViewProj; uniform vec3 uEye; uniform vec3 uLightDir;\n"
    "out vec2 vUV; out vec4 vColor; out vec4 vFog;\n"
    "void main() { vec4 p = vec4(aPos, 1.0);\n"
    "  vec3 wp = vec3(dot(iRow0, p), dot(iRow1, p), dot(iRow2, p));\n"
    "  vec3 n = normalize(vec3(dot(iRow0.xyz, aNormal), dot(iRow1.xyz, aNormal), dot(iRow2.xyz, aNormal)));\n"
    "  vUV = aUV * 2.0; float d = dot(n, uLightDir);\n"
    "  vec3 light = vec3(0.45) + vec3(0.9) * (max(d, 0.0) * 0.85 + max(d * 0.5 + 0.5, 0.0) * 0.25);\n"
    "  vColor = vec4(vec3(0.8, 0.85, 0.9) * light, 1.0); gl_Position = uViewProj * vec4(wp, 1.0);\n"
    "  float f = clamp((length(wp - uEye) - 40.0) / 80.0, 0.0, 1.0);\n"
    "  vFog = vec4(skyColor(gl_Position.y / gl_Position.w * 0.5 + 0.5), f); }\n";
static const char* kBoxFs = "#version 300 es\nprecision mediump float;\nin vec2 vUV; in vec4 vColor; in vec4 vFog;\n"
                            "uniform sampler2D uTex; out vec4 o;\nvoid main() { vec4 c = texture(uTex, vUV) * vColor;\n"
                            "  c.rgb = mix(c.rgb, vFog.rgb * c.a, vFog.a); o = c; }\n";

static void skyUniforms(GLuint p) {
    glUseProgram(p);
    glUniform3f(glGetUniformLocation(p, "uSkyTop"), 0.35f, 0.55f, 0.9f);
    glUniform3f(glGetUniformLocation(p, "uSkyBottom"), 0.85f, 0.9f, 0.95f);
    glUniform1f(glGetUniformLocation(p, "uHorizon"), 0.55f);
}

/* Column-major perspective * view for an eye at (0, 2.5, -4) looking down +z, tilted 12 degrees. */
static void viewProj(float aspect, float* m) {
    float f = 1.0f / tanf(30.0f * 3.14159265f / 180.0f), n = 0.1f, fa = 200.0f;
    float P[16] = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (fa + n) / (n - fa), -1, 0, 0, 2 * fa * n / (n - fa), 0};
    float a = 12.0f * 3.14159265f / 180.0f, c = cosf(a), s = sinf(a);
    /* Looking down +z: flip x and z of a right-handed camera; pitch down by a. */
    float V[16] = {-1, 0, 0, 0, 0, c, s, 0, 0, s, -c, 0, 0, 0, 0, 1};
    float ex = 0, ey = 2.5f, ez = -4;
    V[12] = -(V[0] * ex + V[4] * ey + V[8] * ez);
    V[13] = -(V[1] * ex + V[5] * ey + V[9] * ez);
    V[14] = -(V[2] * ex + V[6] * ey + V[10] * ez);
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float v = 0;
            for (int k = 0; k < 4; ++k) v += P[k * 4 + row] * V[col * 4 + k];
            m[col * 4 + row] = v;
        }
}

static int cmp(const void* a, const void* b) {
    double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

/* What a frame uses, set up by main(). */
static struct {
    SDL_Window* w;
    int width, height, sw, sh, frames, from, scaled, empty, blitOnly, quad, i, slot, measured;
    GLint filter;
    GLuint fbo, sceneTex, up, box, sky, vao, skyVao, tex;
    GLsync fences[2];
    double freq, *total;
    FILE* log;
} L;

#ifdef __EMSCRIPTEN__
/* WebGL waits on a fence without blocking only: the page finishes each frame instead (below), so
 * that the browser, too, draws every frame it is given rather than as many as it can drop. */
static const GLuint64 kWaitNs = 0;
#else
static const GLuint64 kWaitNs = 1000000000ull;
#endif

/* One frame: wait for the frame before last, draw, swap; timed into L.total after --from. */
static void frame(void) {
    int i = ++L.i;
    double t0 = (double)SDL_GetPerformanceCounter() / L.freq;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    if (L.fences[L.slot]) {
        glClientWaitSync(L.fences[L.slot], GL_SYNC_FLUSH_COMMANDS_BIT, kWaitNs);
        glDeleteSync(L.fences[L.slot]);
        L.fences[L.slot] = 0;
    }
    double t1 = (double)SDL_GetPerformanceCounter() / L.freq;
    if (L.scaled) glBindFramebuffer(GL_FRAMEBUFFER, L.fbo);
    glViewport(0, 0, L.sw, L.sh);
    glClearColor(0.85f, 0.9f, 0.95f, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!L.empty && !L.blitOnly) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glUseProgram(L.box);
        glBindVertexArray(L.vao);
        glDrawElementsInstanced(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, 0, 240);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glUseProgram(L.sky);
        glBindVertexArray(L.skyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    if (L.quad) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, L.width, L.height);
        glDisable(GL_DEPTH_TEST);
        glUseProgram(L.up);
        glBindTexture(GL_TEXTURE_2D, L.sceneTex);
        glBindVertexArray(L.skyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindTexture(GL_TEXTURE_2D, L.tex);
    } else if (L.scaled) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, L.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, L.sw, L.sh, 0, 0, L.width, L.height, GL_COLOR_BUFFER_BIT, (GLenum)L.filter);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    L.fences[L.slot] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    L.slot ^= 1;
    double t2 = (double)SDL_GetPerformanceCounter() / L.freq;
#ifdef __EMSCRIPTEN__
    glFinish();
#endif
    SDL_GL_SwapWindow(L.w);
    double t3 = (double)SDL_GetPerformanceCounter() / L.freq;
    if (i > L.from) L.total[L.measured++] = (t3 - t0) * 1000.0;
    if (L.log)
        fprintf(L.log, "%d\t%.4f\t%.4f\t%.4f\t%.4f\n", i, (t3 - t0) * 1000.0, (t1 - t0) * 1000.0,
                (t2 - t1) * 1000.0, (t3 - t2) * 1000.0);
}

static void stats(double* total, int measured);

#ifdef __EMSCRIPTEN__
static void webFrame(void) {
    frame();
    /* The frame interval over the measured frames, from the page's clock. */
    if (L.i == L.from) EM_ASM({ window.lrCorridorFrom = performance.now(); });
    if (L.i < L.frames) return;
    emscripten_cancel_main_loop();
    stats(L.total, L.measured);
    EM_ASM({ window.lrCorridor.interval = (performance.now() - window.lrCorridorFrom) / $0; }, L.frames - L.from);
}
#endif

int main(int argc, char** argv) {
    int width = 1280, height = 720, frames = 3400, from = 400, scaled = 0, empty = 0, blitOnly = 0, quad = 0, nearest = 0, fetch = 0;
    const char* logPath = 0, *ppmPath = 0;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--size") && i + 1 < argc) sscanf(argv[++i], "%dx%d", &width, &height);
        else if (!strcmp(argv[i], "--frames") && i + 1 < argc) frames = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--from") && i + 1 < argc) from = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--scaled")) scaled = 1;
        else if (!strcmp(argv[i], "--empty")) empty = 1;
        else if (!strcmp(argv[i], "--blit-only")) blitOnly = scaled = 1;
        else if (!strcmp(argv[i], "--quad")) quad = scaled = 1;
        else if (!strcmp(argv[i], "--fetch")) fetch = quad = scaled = 1;
        else if (!strcmp(argv[i], "--nearest")) nearest = 1;
        else if (!strcmp(argv[i], "--log") && i + 1 < argc) logPath = argv[++i];
        else if (!strcmp(argv[i], "--ppm") && i + 1 < argc) ppmPath = argv[++i];
        else {
            fprintf(stderr, "corridor: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "corridor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* w = SDL_CreateWindow("corridor", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!w || !SDL_GL_CreateContext(w)) {
        fprintf(stderr, "corridor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(0);

    /* The street at most 1.15 megapixels when scaled, same shape. */
    int sw = width, sh = height;
    double maxPixels = 1280.0 * 720.0 * 1.25, pixels = (double)width * height;
    if (scaled && pixels > maxPixels) {
        double k = sqrt(maxPixels / pixels);
        sw = (int)(width * k);
        sh = (int)(height * k);
    } else {
        scaled = blitOnly = 0;
    }
    GLuint fbo = 0, color, depth, sceneTex = 0, up = 0;
    GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
    if (scaled) {
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &color);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, sw, sh);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        if (quad) {
            /* The street into a texture, drawn up to the screen by one full-screen triangle. */
            glGenTextures(1, &sceneTex);
            glBindTexture(GL_TEXTURE_2D, sceneTex);
            glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, sw, sh);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneTex, 0);
            up = program("#version 300 es\nout vec2 vUV;\nvoid main() {\n"
                         "  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
                         "  vUV = p; gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0); }\n",
                         fetch ? "#version 300 es\nprecision mediump float;\nin vec2 vUV; uniform sampler2D uScene;"
                                 " out vec4 o;\nvoid main() { o = texelFetch(uScene, ivec2(gl_FragCoord.xy) / 2, 0); }\n"
                               : "#version 300 es\nprecision mediump float;\nin vec2 vUV; uniform sampler2D uScene;"
                                 " out vec4 o;\nvoid main() { o = texture(uScene, vUV); }\n");
        } else {
            glBindRenderbuffer(GL_RENDERBUFFER, color);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, sw, sh);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    GLuint sky = program(kSkyVs, kSkyFs), box = program(kBoxVs, kBoxFs);
    skyUniforms(sky);
    skyUniforms(box);
    float vp[16];
    viewProj((float)width / (float)height, vp);
    glUniformMatrix4fv(glGetUniformLocation(box, "uViewProj"), 1, GL_FALSE, vp);
    glUniform3f(glGetUniformLocation(box, "uEye"), 0, 2.5f, -4);
    glUniform3f(glGetUniformLocation(box, "uLightDir"), 0.3f, 0.8f, -0.5f);
    glUniform1i(glGetUniformLocation(box, "uTex"), 0);

    /* A unit box standing on y = 0: 6 faces, 4 vertices each (position, normal, uv). */
    float verts[24 * 8];
    unsigned short idx[36];
    for (int f = 0; f < 6; ++f) {
        int axis = f / 2;
        float sgn = f % 2 ? 1.0f : -1.0f;
        for (int v = 0; v < 4; ++v) {
            float a = (v & 1) ? 0.5f : -0.5f, b = (v & 2) ? 0.5f : -0.5f;
            float p[3], n[3] = {0, 0, 0};
            p[axis] = 0.5f * sgn;
            p[(axis + 1) % 3] = a;
            p[(axis + 2) % 3] = b;
            n[axis] = sgn;
            float* o = verts + (f * 4 + v) * 8;
            o[0] = p[0], o[1] = p[1] + 0.5f, o[2] = p[2], o[3] = n[0], o[4] = n[1], o[5] = n[2];
            o[6] = a + 0.5f, o[7] = b + 0.5f;
        }
        /* Counter-clockwise seen from outside: the winding turns with the face's side. */
        unsigned short q[2][6] = {{0, 2, 1, 1, 2, 3}, {0, 1, 2, 2, 1, 3}};
        for (int k = 0; k < 6; ++k) idx[f * 6 + k] = (unsigned short)(f * 4 + q[f % 2][k]);
    }
    /* Two rows of 120 buildings, 4 m deep and 6 to 14 m tall, on either side of a 10 m street. */
    float inst[240 * 12];
    for (int i = 0; i < 240; ++i) {
        float side = i % 2 ? 1.0f : -1.0f, k = (float)(i / 2), h = 6.0f + (float)(((i / 2) * 7) % 9);
        float m[12] = {4, 0, 0, side * 7.0f, 0, h, 0, 0, 0, 0, 1, k};
        memcpy(inst + i * 12, m, sizeof m);
    }
    GLuint vao, vbo, ibo, ivbo, skyVao, tex;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof verts, verts, GL_STATIC_DRAW);
    for (int a = 0; a < 3; ++a) {
        glEnableVertexAttribArray((GLuint)a);
        glVertexAttribPointer((GLuint)a, a == 2 ? 2 : 3, GL_FLOAT, GL_FALSE, 32, (void*)(size_t)(a * 12));
    }
    glGenBuffers(1, &ivbo);
    glBindBuffer(GL_ARRAY_BUFFER, ivbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof inst, inst, GL_DYNAMIC_DRAW);
    for (int r = 0; r < 3; ++r) {
        glEnableVertexAttribArray((GLuint)(4 + r));
        glVertexAttribPointer((GLuint)(4 + r), 4, GL_FLOAT, GL_FALSE, 48, (void*)(size_t)(r * 16));
        glVertexAttribDivisor((GLuint)(4 + r), 1);
    }
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof idx, idx, GL_STATIC_DRAW);
    glGenVertexArrays(1, &skyVao);
    /* 256 x 256 bricks with mip levels. */
    static unsigned char px[256 * 256 * 4];
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            int mortar = (y % 32) < 3 || ((x + ((y / 32) % 2) * 32) % 64) < 3;
            unsigned char* p = px + (y * 256 + x) * 4;
            p[0] = mortar ? 200 : (unsigned char)(150 + (x * 13 + y * 7) % 40);
            p[1] = mortar ? 200 : 90;
            p[2] = mortar ? 190 : 70;
            p[3] = 255;
        }
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glFrontFace(GL_CCW);

    L.w = w, L.width = width, L.height = height, L.sw = sw, L.sh = sh, L.frames = frames, L.from = from;
    L.scaled = scaled, L.empty = empty, L.blitOnly = blitOnly, L.quad = quad, L.filter = filter;
    L.fbo = fbo, L.sceneTex = sceneTex, L.up = up, L.box = box, L.sky = sky, L.vao = vao, L.skyVao = skyVao, L.tex = tex;
    L.total = calloc((size_t)frames, sizeof(double));
    L.log = logPath ? fopen(logPath, "w") : 0;
    if (L.log) fprintf(L.log, "frame\ttotal\twait\tsubmit\tswap\n");
    L.freq = (double)SDL_GetPerformanceFrequency();
#ifdef __EMSCRIPTEN__
    /* The browser's frame callback runs the frames; the stats go to the page when they are done. */
    (void)ppmPath;
    emscripten_set_main_loop(webFrame, 0, 0);
    return 0;
#else
    while (L.i < L.frames) frame();
    FILE* log = L.log;
    double* total = L.total;
    int measured = L.measured;
    if (log) fclose(log);
    if (ppmPath) { /* the last frame, to look at */
        unsigned char* img = malloc((size_t)width * (size_t)height * 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, img);
        FILE* f = fopen(ppmPath, "wb");
        if (f) {
            fprintf(f, "P6 %d %d 255\n", width, height);
            for (int y = height - 1; y >= 0; --y)
                for (int x = 0; x < width; ++x) fwrite(img + ((size_t)y * (size_t)width + (size_t)x) * 4, 1, 3, f);
            fclose(f);
        }
        free(img);
    }
    stats(total, measured);
    return 0;
#endif
}

static void stats(double* total, int measured) {
    if (measured > 0) {
        qsort(total, (size_t)measured, sizeof(double), cmp);
        size_t p99 = (size_t)(0.99 * measured);
        if (p99 >= (size_t)measured) p99 = (size_t)measured - 1;
        fprintf(stderr, "frame stats over %d frames: median frame %.2f ms (p99 %.2f, max %.2f)\n", measured,
                total[measured / 2], total[p99], total[measured - 1]);
#ifdef __EMSCRIPTEN__
        EM_ASM({
            var c = window.lrCorridor = {};
            c.frames = $0;
            c.median = $1;
            c.p99 = $2;
            c.max = $3;
        }, measured, total[measured / 2], total[p99], total[measured - 1]);
#endif
    }
}
