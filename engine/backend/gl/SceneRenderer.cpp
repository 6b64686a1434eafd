/*
 * Draws a frame description as instanced mesh batches plus a full-screen sky, copying assets to
 * the GPU the first time they are needed. For each batch, render() calls mesh() to get its
 * geometry, then upload() to send its instances, then binds the material and draws. Meshes and
 * textures are cached by id and sent again when the asset's data pointer changes; instance buffers
 * are matched to batches by index. The methods share GL state such as the bound program and vertex
 * array, so their order inside render() matters. init() must succeed before the first render().
 */
#include "engine/backend/gl/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/backend/gl/Gl.h"
#include "engine/render/ChangedRuns.h"
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/MaterialData.h"
#include "engine/render/MeshData.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/TextureData.h"

namespace engine {

namespace {

// Sky and fog share one gradient: skyBottom at the horizon and below, skyTop at the top. An
// ease-out curve instead of pow(): transcendental calls are costly on software rasterisers.
#define LR_SKY_FUNC \
    "uniform vec3 uSkyTop;\n" \
    "uniform vec3 uSkyBottom;\n" \
    "uniform float uHorizon;\n" \
    "vec3 skyColor(float s) {\n" \
    "    float t = clamp((s - uHorizon) / max(1.0 - uHorizon, 0.05), 0.0, 1.0);\n" \
    "    t = 1.0 - (1.0 - t) * (1.0 - t);\n" \
    "    return mix(uSkyBottom, uSkyTop, t);\n" \
    "}\n"

// Needs no vertex buffer: ids 0, 1 and 2 give the corners (-1, -1), (3, -1) and (-1, 3), whose
// triangle covers the whole screen. With z equal to w the depth is 1, and vScreenY runs from 0 at
// the bottom of the screen to 1 at the top.
const char* kSkyVs = R"(#version 300 es
out float vScreenY;
void main() {
    // One triangle covering the screen, at the far plane.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vScreenY = p.y * 0.5 + 0.5;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The haze adds at most 0.08 at the horizon and fades to nothing a ninth of the screen height away
// from it on either side.
const char* kSkyFs = "#version 300 es\nprecision mediump float;\n" LR_SKY_FUNC R"(
in float vScreenY;
out vec4 fragColor;
void main() {
    vec3 c = skyColor(vScreenY);
    // A faint bright haze right above the horizon.
    float h = max(0.0, 1.0 - abs(vScreenY - uHorizon) * 9.0);
    fragColor = vec4(c + 0.08 * h * h, 1.0);
}
)";

// Lighting and fog are computed per vertex: the meshes are low-poly with flat faces, so the
// result matches per-pixel shading while the fragment shader stays one texture fetch and a mix.
const char* kMeshVs = "#version 300 es\n" LR_SKY_FUNC R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iRow0;
layout(location = 5) in vec4 iRow1;
layout(location = 6) in vec4 iRow2;
layout(location = 7) in vec4 iTint;
uniform mat4 uViewProj;
uniform vec3 uEye;
uniform vec4 uUVTransform;
uniform int uBoxUV;
uniform vec4 uMatColor;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform int uUnlit;
uniform vec2 uFog;
uniform int uNoFog;
out vec2 vUV;
out vec4 vColor;
out vec4 vFog; // rgb: the sky behind the vertex, a: fog amount
flat out int vRoof;
void main() {
    vec4 p = vec4(aPos, 1.0);
    vec3 wp = vec3(dot(iRow0, p), dot(iRow1, p), dot(iRow2, p));
    vec3 n = normalize(vec3(dot(iRow0.xyz, aNormal), dot(iRow1.xyz, aNormal), dot(iRow2.xyz, aNormal)));
    vec2 uv = aUV;
    vRoof = 0;
    if (uBoxUV != 0) {
        // Texture at a fixed size in world units over a scaled box.
        vec3 s = vec3(length(vec3(iRow0.x, iRow1.x, iRow2.x)), length(vec3(iRow0.y, iRow1.y, iRow2.y)),
                      length(vec3(iRow0.z, iRow1.z, iRow2.z)));
        vec3 lp = aPos * s;
        vec3 an = abs(aNormal);
        if (an.x > 0.5) uv = vec2(lp.z, -lp.y);
        else if (an.z > 0.5) uv = vec2(lp.x, -lp.y);
        else { uv = vec2(0.0); vRoof = 1; }
    }
    vUV = uv * uUVTransform.xy + uUVTransform.zw;
    vec4 tint = aColor * iTint * uMatColor;
    vec3 light = vec3(1.0);
    if (uUnlit == 0) {
        float d = dot(n, uLightDir);
        // A little wrap keeps the faces turned away from the sun from going flat.
        light = uAmbient + uLightColor * (max(d, 0.0) * 0.85 + max(d * 0.5 + 0.5, 0.0) * 0.25);
    }
    vColor = vec4(tint.rgb * light, tint.a);
    gl_Position = uViewProj * vec4(wp, 1.0);
    float f = uNoFog == 0 ? clamp((length(wp - uEye) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0) : 0.0;
    vFog = vec4(skyColor(gl_Position.y / gl_Position.w * 0.5 + 0.5), f);
}
)";

// A roof face of a box-mapped mesh takes the single texel at (0, 0), so it has one flat colour.
// The fog colour is multiplied by the pixel's alpha because the output is premultiplied; a fully
// fogged, half-transparent pixel still covers only half of what is behind it.
const char* kMeshFs = R"(#version 300 es
precision mediump float;
in vec2 vUV;
in vec4 vColor;
in vec4 vFog;
flat in int vRoof;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    vec4 t = vRoof != 0 ? texelFetch(uTex, ivec2(0, 0), 0) : texture(uTex, vUV);
    vec4 c = t * vec4(vColor.rgb * vColor.a, vColor.a);
    c.rgb = mix(c.rgb, vFog.rgb * c.a, vFog.a);
    fragColor = c;
}
)";

// Stands in when a batch's material id finds nothing. The object is built on the first call and
// lives until the program ends, so the reference stays valid.
const MaterialData& defaultMaterial() {
    static const MaterialData m;
    return m;
}

} // namespace

SceneRenderer::SceneRenderer() = default;

// Needs a current context unless abandon() has run. Names that are still 0 are ignored by the
// glDelete calls.
SceneRenderer::~SceneRenderer() {
    for (auto& [id, m] : m_meshes) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [id, t] : m_textures) glDeleteTextures(1, &t.tex);
    for (GpuBatch& b : m_batches) {
        glDeleteVertexArrays(1, &b.vao);
        glDeleteBuffers(1, &b.instanceVbo);
    }
    if (m_skyVao) glDeleteVertexArrays(1, &m_skyVao);
    if (m_whiteTex) glDeleteTextures(1, &m_whiteTex);
}

// Clearing the containers drops the GL names without deleting them, so the destructor finds
// nothing to delete. It also forgets the source pointers and the uploaded instances, which would
// otherwise make stale entries look up to date.
void SceneRenderer::abandon() {
    m_sky.abandon();
    m_mesh.abandon();
    m_meshes.clear();
    m_textures.clear();
    m_batches.clear();
    m_skyVao = m_whiteTex = 0;
}

bool SceneRenderer::init(std::string& error) {
    if (!m_sky.build(kSkyVs, kSkyFs, error)) return false;
    if (!m_mesh.build(kMeshVs, kMeshFs, error)) return false;
    // These lists fill the structs by position, so their order must match the fields of
    // SkyUniforms and MeshUniforms.
    m_su = {m_sky.uniform("uSkyTop"), m_sky.uniform("uSkyBottom"), m_sky.uniform("uHorizon"), -1};
    GlShader& s = m_mesh;
    m_u = {s.uniform("uViewProj"), s.uniform("uEye"),       s.uniform("uUVTransform"), s.uniform("uBoxUV"),
           s.uniform("uTex"),      s.uniform("uMatColor"),  s.uniform("uLightDir"),    s.uniform("uLightColor"),
           s.uniform("uAmbient"),  s.uniform("uUnlit"),     s.uniform("uFog"),         s.uniform("uNoFog"),
           s.uniform("uSkyTop"),   s.uniform("uSkyBottom"), s.uniform("uHorizon"),     s.uniform("uViewportH")};
    glGenVertexArrays(1, &m_skyVao);
    glGenTextures(1, &m_whiteTex);
    glBindTexture(GL_TEXTURE_2D, m_whiteTex);
    // Sampling white leaves the tint unchanged, so untextured materials go through the same shader
    // as textured ones.
    uint32_t white = 0xffffffffu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    m_batches.reserve(64);
    return true;
}

// Returns null when the assets have no such mesh. The pointer stays valid while other meshes are
// added, because an unordered_map does not move its elements when it grows.
SceneRenderer::GpuMesh* SceneRenderer::mesh(const FrameAssets& assets, uint32_t id) {
    const MeshData* d = assets.mesh(id);
    if (!d) return nullptr;
    GpuMesh& g = m_meshes[id];
    if (g.source == d) return &g;
    // First use, or the asset's data was replaced: (re)upload.
    if (!g.vbo) glGenBuffers(1, &g.vbo);
    if (!g.ibo) glGenBuffers(1, &g.ibo);
    std::vector<float> v;
    size_t n = d->positions.size();
    // Twelve floats a vertex: position 3, normal 3, uv 2, colour 4. upload() describes this same
    // layout to GL, so the two must change together.
    v.reserve(n * 12);
    for (size_t i = 0; i < n; ++i) {
        glm::vec3 p = d->positions[i];
        // Attribute arrays may be shorter than the positions; the gaps are filled with an upward
        // normal, a zero uv and white.
        glm::vec3 nn = i < d->normals.size() ? d->normals[i] : glm::vec3(0, 1, 0);
        glm::vec2 uv = i < d->uvs.size() ? d->uvs[i] : glm::vec2(0);
        glm::vec4 c = i < d->colors.size() ? d->colors[i] : glm::vec4(1);
        v.insert(v.end(), {p.x, p.y, p.z, nn.x, nn.y, nn.z, uv.x, uv.y, c.x, c.y, c.z, c.w});
    }
    // The index buffer binding is part of the bound vertex array. During render() the previous
    // batch's array is still bound here, and without this line it would be left pointing at this
    // mesh's indices.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(d->indices.size() * 4), d->indices.data(), GL_STATIC_DRAW);
    g.indexCount = int(d->indices.size());
    g.source = d;
    // Batches bound to the old buffers keep working: the buffer names did not change.
    return &g;
}

// Falls back to the white texture when the asset is missing. An upload changes the texture binding
// but a cache hit does not, so the caller must bind the returned name itself.
uint32_t SceneRenderer::texture(const FrameAssets& assets, uint32_t id) {
    const TextureData* d = assets.texture(id);
    if (!d) return m_whiteTex;
    GpuTexture& g = m_textures[id];
    if (g.source == d) return g.tex;
    if (!g.tex) glGenTextures(1, &g.tex);
    glBindTexture(GL_TEXTURE_2D, g.tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, d->width, d->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, d->pixels().data());
    GLint wrap = d->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (d->filter) {
        // Mip levels by a 2 x 2 box filter on the CPU (the pixels are premultiplied, so plain
        // averaging is right): cheaper than glGenerateMipmap on a software rasteriser.
        std::vector<uint8_t> prev(d->pixels().begin(), d->pixels().end()), next;
        int w = d->width, h = d->height, level = 0;
        // Each side halves, rounding down, until both are 1: 5 x 2 gives 2 x 1, then 1 x 1. GL
        // needs the full chain down to 1 x 1 for a mipmapping filter.
        while (w > 1 || h > 1) {
            int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
            next.assign(size_t(nw) * size_t(nh) * 4, 0);
            for (int y = 0; y < nh; ++y)
                for (int x = 0; x < nw; ++x)
                    for (int c = 0; c < 4; ++c) {
                        // Clamping repeats the last texel once a side has shrunk to 1. For a
                        // larger odd side the last column or row is not read: at width 5, x is 0
                        // or 1 and reads columns 0 to 3.
                        int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                        int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
                        auto at = [&](int xx, int yy) {
                            return int(prev[(size_t(yy) * size_t(w) + size_t(xx)) * 4 + size_t(c)]);
                        };
                        // Adding 2 before dividing by 4 rounds to nearest: 1, 2, 2, 2 sum to 7,
                        // and 9 / 4 gives 2 rather than 1.
                        next[(size_t(y) * size_t(nw) + size_t(x)) * 4 + size_t(c)] =
                            uint8_t((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
                    }
            glTexImage2D(GL_TEXTURE_2D, ++level, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, next.data());
            // The level just made becomes the source for the next one, so w and h must change
            // along with it.
            prev.swap(next);
            w = nw;
            h = nh;
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    } else {
        // Only level 0 exists here. GL's default minifying filter expects mip levels and would
        // treat a larger texture as incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    // Comes after the last read of pixels(), for the base level and for the mip chain.
    d->markUploaded(); // the driver keeps the texture; no second copy of the pixels
    g.source = d;
    return g.tex;
}

// Brings one batch's instance buffer up to date, creating its vertex array on first use. mesh()
// must already have loaded fb.mesh: the lookup below would otherwise insert an empty entry with no
// buffers.
void SceneRenderer::upload(const FrameBatch& fb, GpuBatch& b, RenderStats& stats) {
    const GpuMesh& gm = m_meshes[fb.mesh];
    if (!b.vao) {
        glGenVertexArrays(1, &b.vao);
        glGenBuffers(1, &b.instanceVbo);
        glBindVertexArray(b.vao);
        glBindBuffer(GL_ARRAY_BUFFER, gm.vbo);
        // The stride is 48 bytes, with position at 0, normal at 12, uv at 24 and colour at 32, as
        // packed by mesh().
        const GLsizei stride = 12 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(32));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gm.ibo);
        // glVertexAttribPointer records whichever array buffer is bound when it is called, so the
        // switch to the instance buffer has to come before the attributes below.
        glBindBuffer(GL_ARRAY_BUFFER, b.instanceVbo);
        // Locations 4 to 7 read four vec4s at bytes 0, 16, 32 and 48 of a FrameInstance: the three
        // matrix rows, then the tint. A new leading field there would shift them all.
        for (int i = 0; i < 4; ++i) {
            glEnableVertexAttribArray(GLuint(4 + i));
            glVertexAttribPointer(GLuint(4 + i), 4, GL_FLOAT, GL_FALSE, sizeof(FrameInstance),
                                  reinterpret_cast<void*>(size_t(i) * 16));
            // Advances the attribute once per instance instead of once per vertex.
            glVertexAttribDivisor(GLuint(4 + i), 1);
        }
        glBindVertexArray(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, b.instanceVbo);
    size_t n = fb.instances.size();
    // Capacity counts instances, not bytes, and at least doubles: going from 10 to 11 instances
    // allocates 20.
    if (n > b.capacity) {
        b.capacity = std::max(n, b.capacity * 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.capacity * sizeof(FrameInstance)), nullptr, GL_DYNAMIC_DRAW);
        // The new storage holds no data, so the record of what was sent is emptied to keep old
        // instances from being taken as still present.
        b.uploaded.clear();
    }
    // Send only the runs of instances that differ from what the buffer holds.
    ElementRun runs[kMaxRuns];
    size_t runCount = changedRuns(fb.instances, b.uploaded, runs);
    for (size_t r = 0; r < runCount; ++r) {
        // The range excludes its end: from 3 to 5 sends instances 3 and 4.
        size_t from = runs[r].from, to = runs[r].to;
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(from * sizeof(FrameInstance)),
                        GLsizeiptr((to - from) * sizeof(FrameInstance)), fb.instances.data() + from);
        stats.instanceBytesUploaded += int64_t((to - from) * sizeof(FrameInstance));
    }
    // Keeps a CPU copy of the buffer's contents for the next frame's comparison. It must be
    // updated whenever the buffer is written, or later changes could be missed.
    b.uploaded.assign(fb.instances.begin(), fb.instances.end());
}

// Draws the batches in f.order, with the sky between the opaque and the transparent ones. Adds to
// the counters in stats without resetting them.
void SceneRenderer::render(const FrameDescription& f, const FrameAssets& assets, RenderStats& stats) {
    const Color &skyTop = f.skyTop, &skyBottom = f.skyBottom;
    const float horizon = f.horizon;

    // The sky fills what the opaque scene left uncovered: drawn after it at the far plane, so
    // hidden sky pixels are rejected by the depth test before any shading.
    auto drawSky = [&] {
        glEnable(GL_DEPTH_TEST);
        // The sky lies at depth 1, so against a depth buffer cleared to 1 it passes only because
        // equal depths are accepted; GL_LESS would reject it.
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        m_sky.use();
        glUniform3f(m_su.skyTop, skyTop.r, skyTop.g, skyTop.b);
        glUniform3f(m_su.skyBottom, skyBottom.r, skyBottom.g, skyBottom.b);
        glUniform1f(m_su.horizon, horizon);
        glBindVertexArray(m_skyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        stats.drawCalls++;
        stats.triangles++;
    };
    // Without a camera there is no view to draw batches with, so the frame is the sky alone.
    if (!f.hasCamera) {
        drawSky();
        return;
    }
    stats.culled += f.culled;
    // Grows but never shrinks, so a frame with fewer batches leaves the other buffers ready for
    // later. Done before the loop because resizing could move the elements and break the
    // references taken there.
    if (m_batches.size() < f.batches.size()) m_batches.resize(f.batches.size());

    // glUniform calls act on the program in use, so this comes before them.
    m_mesh.use();
    glUniformMatrix4fv(m_u.viewProj, 1, GL_FALSE, glm::value_ptr(f.viewProj));
    glUniform3f(m_u.eye, f.eye.x, f.eye.y, f.eye.z);
    glUniform3f(m_u.lightDir, f.lightDir.x, f.lightDir.y, f.lightDir.z);
    glUniform3f(m_u.lightColor, f.lightColor.x, f.lightColor.y, f.lightColor.z);
    glUniform3f(m_u.ambient, f.ambient.x, f.ambient.y, f.ambient.z);
    glUniform2f(m_u.fog, f.fogStart, f.fogEnd);
    glUniform3f(m_u.skyTop, skyTop.r, skyTop.g, skyTop.b);
    glUniform3f(m_u.skyBottom, skyBottom.r, skyBottom.g, skyBottom.b);
    glUniform1f(m_u.horizon, horizon);
    glUniform1i(m_u.tex, 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW);

    bool blending = false, skyDrawn = false;
    for (uint32_t idx : f.order) {
        const FrameBatch& b = f.batches[idx];
        GpuBatch& gb = m_batches[idx];
        const GpuMesh* gm = mesh(assets, b.mesh);
        // A batch whose mesh is missing is skipped before it touches any GL state or counter.
        if (!gm) continue;
        // Transparent batches blend with what is already in the framebuffer, so the sky has to be
        // there before the first of them.
        if (b.transparent && !skyDrawn) {
            drawSky();
            skyDrawn = true;
            // drawSky() leaves its own program in use. The frame uniforms set earlier are stored
            // in the mesh program and need not be sent again.
            m_mesh.use();
        }
        upload(b, gb, stats);
        const MaterialData* mat = assets.material(b.material);
        const MaterialData& md = mat ? *mat : defaultMaterial();
        // Set once, at the first transparent batch, and after drawSky(), which turns blending off.
        // This relies on f.order listing all opaque batches before the transparent ones. Depth
        // writes are off so that one transparent surface does not hide another drawn later, while
        // the depth test still hides both behind opaque ones.
        if (b.transparent && !blending) {
            blending = true;
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            glDisable(GL_CULL_FACE);
        } else if (!b.transparent) {
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
        }
        glBindTexture(GL_TEXTURE_2D, md.mainTexture ? texture(assets, md.mainTexture.id) : m_whiteTex);
        glUniform4f(m_u.uvTransform, md.tiling.x, md.tiling.y, md.offset.x, md.offset.y);
        glUniform1i(m_u.boxUV, md.boxUV ? 1 : 0);
        glUniform4f(m_u.matColor, md.color.r, md.color.g, md.color.b, md.color.a);
        glUniform1i(m_u.unlit, md.unlit ? 1 : 0);
        glUniform1i(m_u.noFog, md.noFog ? 1 : 0);
        glBindVertexArray(gb.vao);
        // The null pointer is an offset of 0 into the index buffer recorded in the batch's vertex
        // array.
        glDrawElementsInstanced(GL_TRIANGLES, gm->indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(b.instances.size()));
        stats.drawCalls++;
        stats.batches++;
        stats.instances += int(b.instances.size());
        // Three indices make a triangle: a mesh of 36 indices drawn 10 times adds 12 * 10 = 120.
        stats.triangles += gm->indexCount / 3 * int(b.instances.size());
    }
    // Reached with the sky still missing when no transparent batch was drawn, including when there
    // were no batches at all.
    if (!skyDrawn) drawSky();
    // Unbinding keeps later index buffer binds from altering the last batch's vertex array.
    glBindVertexArray(0);
    // The depth mask also applies to glClear, so leaving it off would keep the next depth clear
    // from having any effect.
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
}

} // namespace engine
