/*
 * Draws the 3D scene from the world's components with instanced GL calls. init has to succeed
 * before render, which relies on the shaders, the empty vertex array and the white texture made
 * there. A frame settles camera, sky and fog, gathers the mesh renderers that pass the frustum
 * test into batches, sorts the batches, then uploads and draws them, with the sky between opaque
 * and transparent ones. Meshes and textures are cached by asset id and batches outlive the frame,
 * so data already on the GPU is not sent again while it stays the same. The destructor deletes GL
 * objects, so the context must still be current when it runs.
 */
#include "engine/backend/sdl/SceneRenderer.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <cstring>

#include "engine/render/ChangedRuns.h"
#include "engine/backend/sdl/Gl.h"
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Materials.h"
#include "engine/render/MeshData.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Sky.h"
#include "engine/render/TextureData.h"

namespace engine {

namespace {

// Sky and fog share one gradient: skyBottom at the horizon and below, skyTop at the top. An
// ease-out curve instead of pow(): transcendental calls are costly on software rasterisers.
#define LR_SKY_FUNC                                                                                                    \
    "uniform vec3 uSkyTop;\n"                                                                                          \
    "uniform vec3 uSkyBottom;\n"                                                                                       \
    "uniform float uHorizon;\n"                                                                                        \
    "vec3 skyColor(float s) {\n"                                                                                       \
    "    float t = clamp((s - uHorizon) / max(1.0 - uHorizon, 0.05), 0.0, 1.0);\n"                                     \
    "    t = 1.0 - (1.0 - t) * (1.0 - t);\n"                                                                          \
    "    return mix(uSkyBottom, uSkyTop, t);\n"                                                                        \
    "}\n"

// No vertex buffer is read: vertex ids 0, 1 and 2 give the corners (-1, -1), (3, -1) and (-1, 3),
// a triangle whose inside contains the whole -1 to 1 square.
const char* kSkyVs = R"(#version 300 es
out float vScreenY;
void main() {
    // One triangle covering the screen, at the far plane.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vScreenY = p.y * 0.5 + 0.5;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// vScreenY runs from 0 at the bottom of the view to 1 at the top. The haze adds at most 0.08 and
// fades out one ninth of the screen height away from the horizon, on both sides.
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

// The output is premultiplied, as the blend function in render expects. Texels already are, so
// only the vertex colour is scaled by its alpha; the fog colour is scaled by c.a, or a nearly
// clear pixel would add the full fog colour. Roof faces of box-mapped meshes take the texel at (0,
// 0) everywhere, which gives them one flat colour.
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

glm::vec4 toVec(const Color& c) { return {c.r, c.g, c.b, c.a}; }

// Stands in when a batch's material id has no material data, so the draw loop has values for every
// uniform.
const MaterialData& defaultMaterial() {
    static const MaterialData m;
    return m;
}

} // namespace

SceneRenderer::SceneRenderer() = default;

SceneRenderer::~SceneRenderer() {
    for (auto& [id, m] : m_meshes) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [id, t] : m_textures) glDeleteTextures(1, &t.tex);
    for (Batch& b : m_batches) {
        glDeleteVertexArrays(1, &b.vao);
        glDeleteBuffers(1, &b.instanceVbo);
    }
    if (m_skyVao) glDeleteVertexArrays(1, &m_skyVao);
    if (m_whiteTex) glDeleteTextures(1, &m_whiteTex);
}

bool SceneRenderer::init(std::string& error) {
    if (!m_sky.build(kSkyVs, kSkyFs, error)) return false;
    if (!m_mesh.build(kMeshVs, kMeshFs, error)) return false;
    // The sky shader has no viewport height; GL ignores a uniform set at location -1.
    m_su = {m_sky.uniform("uSkyTop"), m_sky.uniform("uSkyBottom"), m_sky.uniform("uHorizon"), -1};
    GlShader& s = m_mesh;
    // Filled by position, so this list must keep the field order of MeshUniforms.
    m_u = {s.uniform("uViewProj"), s.uniform("uEye"),      s.uniform("uUVTransform"), s.uniform("uBoxUV"),
           s.uniform("uTex"),      s.uniform("uMatColor"), s.uniform("uLightDir"),    s.uniform("uLightColor"),
           s.uniform("uAmbient"),  s.uniform("uUnlit"),    s.uniform("uFog"),         s.uniform("uNoFog"),
           s.uniform("uSkyTop"),   s.uniform("uSkyBottom"), s.uniform("uHorizon"),    s.uniform("uViewportH")};
    // Holds no attributes, since the sky shader builds its corners from the vertex id; binding it
    // keeps the sky draw apart from the attribute setup of the batches.
    glGenVertexArrays(1, &m_skyVao);
    glGenTextures(1, &m_whiteTex);
    glBindTexture(GL_TEXTURE_2D, m_whiteTex);
    // White leaves the product of texture and colour unchanged, so an untextured material goes
    // through the same shader and shows its own colour.
    uint32_t white = 0xffffffffu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    m_batches.reserve(64);
    m_order.reserve(64);
    return true;
}

// Returns null for an invalid id, an asset of another kind or a mesh without indices, and render
// then skips the renderer. Data is compared by address: a new upload happens when the asset hands
// out a different MeshData object.
SceneRenderer::GpuMesh* SceneRenderer::mesh(const World& world, uint32_t id) {
    const Assets& a = world.assets();
    if (!a.valid(id) || a.kind(id) != AssetKind::Mesh) return nullptr;
    const MeshData* d = a.data<MeshData>(id);
    if (!d || d->indices.empty()) return nullptr;
    // A new entry has a null source, so the first use falls through to the upload. The returned
    // pointer stays good when more meshes are added, because unordered_map does not move its
    // elements.
    GpuMesh& g = m_meshes[id];
    if (g.source == d) return &g;
    // First use, or the asset's data was replaced: (re)upload.
    if (!g.vbo) glGenBuffers(1, &g.vbo);
    if (!g.ibo) glGenBuffers(1, &g.ibo);
    // Twelve floats a vertex: position 3, normal 3, uv 2, colour 4. The attribute offsets in
    // upload() depend on this layout.
    std::vector<float> v;
    size_t n = d->positions.size();
    v.reserve(n * 12);
    // Starts inside out so that the first vertex sets both corners. The box decides the ground
    // flag below: a 6 by 40 floor 0.2 high passes, as 0.2 is under 0.05 * 40 = 2, while a unit
    // cube fails, as 1 is over 0.05.
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (size_t i = 0; i < n; ++i) {
        glm::vec3 p = d->positions[i];
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
        // Short or absent attribute arrays are filled in: normals point up, uvs are zero and
        // colours are white, which leaves the tint as it is.
        glm::vec3 nn = i < d->normals.size() ? d->normals[i] : glm::vec3(0, 1, 0);
        glm::vec2 uv = i < d->uvs.size() ? d->uvs[i] : glm::vec2(0);
        glm::vec4 c = i < d->colors.size() ? d->colors[i] : glm::vec4(1);
        v.insert(v.end(), {p.x, p.y, p.z, nn.x, nn.y, nn.z, uv.x, uv.y, c.x, c.y, c.z, c.w});
    }
    // The index buffer binding belongs to the bound vertex array, so without this the bind below
    // could swap the indices of some batch.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(d->indices.size() * 4), d->indices.data(), GL_STATIC_DRAW);
    g.indexCount = int(d->indices.size());
    // A street or platform: a few centimetres of kerb over many metres of ground.
    g.ground = n > 0 && (hi.y - lo.y) < 0.05f * std::max(hi.x - lo.x, hi.z - lo.z);
    g.source = d;
    // Batches bound to the old buffers keep working: the buffer names did not change.
    return &g;
}

// Falls back to the white texture when the id is invalid, of another kind or without data, so the
// caller can bind the result unchecked. An upload leaves the new texture bound on the active unit.
uint32_t SceneRenderer::texture(const World& world, uint32_t id) {
    const Assets& a = world.assets();
    if (!a.valid(id) || a.kind(id) != AssetKind::Texture) return m_whiteTex;
    const TextureData* d = a.data<TextureData>(id);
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
        // Runs down to 1 x 1, since GL treats a texture with a mipmap filter as incomplete if a
        // level is missing. A 5 x 2 image gives 2 x 1 and then 1 x 1, the halved and rounded down
        // sizes GL expects.
        while (w > 1 || h > 1) {
            int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
            next.assign(size_t(nw) * size_t(nh) * 4, 0);
            for (int y = 0; y < nh; ++y)
                for (int x = 0; x < nw; ++x)
                    for (int c = 0; c < 4; ++c) {
                        // The clamps act once a side has shrunk to 1: with w = 1 both x0 and x1
                        // are 0, so the single column counts twice instead of being read past its
                        // end.
                        int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                        int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
                        auto at = [&](int xx, int yy) { return int(prev[(size_t(yy) * size_t(w) + size_t(xx)) * 4 + size_t(c)]); };
                        // Adding 2 rounds to nearest: 10, 10, 11 and 11 sum to 42 and give 11, not
                        // 10. Four times 255 still gives 255, so the byte cannot overflow.
                        next[(size_t(y) * size_t(nw) + size_t(x)) * 4 + size_t(c)] =
                            uint8_t((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
                    }
            // Level 0 went up before the loop, so the first pass writes level 1.
            glTexImage2D(GL_TEXTURE_2D, ++level, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, next.data());
            prev.swap(next);
            w = nw;
            h = nh;
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    } else {
        // No smaller levels were sent, and GL's default minifying filter asks for them, so it has
        // to be replaced here.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    // Has to follow the mip loop, which starts from these pixels.
    d->markUploaded(); // the driver keeps the texture; no second copy of the pixels
    g.source = d;
    return g.tex;
}

// Finds the batch for this mesh, material and transparency, or adds one. The reference holds only
// until the next call, because adding a batch may move the vector; m_lastBatch and m_order keep
// indices for that reason.
SceneRenderer::Batch& SceneRenderer::batch(uint32_t meshId, uint32_t material, bool transparent) {
    // Renderers come in runs of the same kind (pools, floors): try the last batch first.
    if (m_lastBatch < m_batches.size()) {
        Batch& b = m_batches[m_lastBatch];
        if (b.mesh == meshId && b.material == material && b.transparent == transparent) return b;
    }
    for (size_t i = 0; i < m_batches.size(); ++i) {
        Batch& b = m_batches[i];
        if (b.mesh == meshId && b.material == material && b.transparent == transparent) {
            m_lastBatch = i;
            return b;
        }
    }
    // Its GL objects are not made here but in upload(), just before its first draw.
    m_batches.emplace_back();
    Batch& b = m_batches.back();
    b.mesh = meshId;
    b.material = material;
    b.transparent = transparent;
    b.current.reserve(16);
    b.uploaded.reserve(16);
    m_lastBatch = m_batches.size() - 1;
    return b;
}

// Brings the batch's instance buffer in line with b.current. The vertex array is not left bound
// for the draw; the caller binds it afterwards.
void SceneRenderer::upload(Batch& b, RenderStats& stats) {
    // The entry exists, because a batch gets instances only after mesh() has succeeded for its id.
    const GpuMesh& gm = m_meshes[b.mesh];
    if (!b.vao) {
        glGenVertexArrays(1, &b.vao);
        glGenBuffers(1, &b.instanceVbo);
        // Each attribute pointer records the array buffer bound at that moment, so the mesh's
        // buffer must be bound for locations 0 to 3 and the instance buffer for 4 to 7. The index
        // buffer is recorded by the vertex array itself.
        glBindVertexArray(b.vao);
        glBindBuffer(GL_ARRAY_BUFFER, gm.vbo);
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
        glBindBuffer(GL_ARRAY_BUFFER, b.instanceVbo);
        // Locations 4 to 7 are the three rows and the tint, 16 bytes each, so Instance must stay
        // four vec4 in this order. The divisor of 1 moves them on once per instance instead of
        // once per vertex.
        for (int i = 0; i < 4; ++i) {
            glEnableVertexAttribArray(GLuint(4 + i));
            glVertexAttribPointer(GLuint(4 + i), 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(size_t(i) * 16));
            glVertexAttribDivisor(GLuint(4 + i), 1);
        }
        glBindVertexArray(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, b.instanceVbo);
    size_t n = b.current.size();
    // Doubling keeps a slowly growing batch from getting a new buffer each frame: with room for
    // 20, instance 21 makes room for 40. The buffer does not shrink again.
    if (n > b.capacity) {
        b.capacity = std::max(n, b.capacity * 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.capacity * sizeof(Instance)), nullptr, GL_DYNAMIC_DRAW);
        // The new storage has no defined contents, so nothing may count as already uploaded.
        b.uploaded.clear();
    }
    // Send only the runs of instances that differ from what the buffer holds.
    ElementRun runs[kMaxRuns];
    size_t runCount = changedRuns(b.current, b.uploaded, runs);
    for (size_t r = 0; r < runCount; ++r) {
        // The end is exclusive: a run from 3 to 5 sends instances 3 and 4, 128 bytes at offset
        // 192.
        size_t from = runs[r].from, to = runs[r].to;
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(from * sizeof(Instance)), GLsizeiptr((to - from) * sizeof(Instance)),
                        b.current.data() + from);
        stats.instanceBytesUploaded += int64_t((to - from) * sizeof(Instance));
    }
    // The next comparison rests on this copy matching the buffer. After a shrink it is shorter
    // than the buffer, so the stale tail is not taken for current data.
    b.uploaded.assign(b.current.begin(), b.current.end());
}

// Without a camera no mesh is drawn, but the sky still is, with its horizon at mid-height because
// the identity matrices below project it to 0.5.
void SceneRenderer::render(World& world, int width, int height, RenderStats& stats) {
    Camera* cam = findMainCamera(world);
    Color skyTop = cam ? cam->skyTop : Camera{}.skyTop, skyBottom = cam ? cam->skyBottom : Camera{}.skyBottom;
    float fogStart = cam ? cam->fogStart : 50, fogEnd = cam ? cam->fogEnd : 110;
    // The running Sky with the highest priority wins, and among equals the later one in the list.
    Sky* sky = nullptr;
    for (Component* c : world.componentsOf(componentTypeOf<Sky>()))
        if (c && !c->isDestroyed() && c->isRunning())
            if (!sky || static_cast<Sky*>(c)->priority >= sky->priority) sky = static_cast<Sky*>(c);
    if (sky) {
        skyTop = sky->skyTop;
        skyBottom = sky->skyBottom;
        // A sky whose fog range is empty or reversed changes the colours only; the camera's fog
        // distances stay.
        if (sky->fogEnd > sky->fogStart) {
            fogStart = sky->fogStart;
            fogEnd = sky->fogEnd;
        }
    }

    // A height of 0 is taken as 1 to avoid dividing by zero.
    float aspect = float(width) / float(std::max(1, height));
    glm::mat4 view(1.0f), proj(1.0f);
    glm::vec3 eye(0.0f), fwd(0, 0, 1);
    if (cam) {
        Transform& t = cam->transform();
        eye = t.position();
        glm::quat q = t.rotation();
        fwd = q * glm::vec3(0, 0, 1);
        glm::vec3 up = q * glm::vec3(0, 1, 0);
        view = glm::lookAtLH(eye, eye + fwd, up);
        // Clip depth runs from -1 to 1 as GL expects. The angle stays below 180 degrees, where the
        // tangent of its half has no finite value.
        proj = glm::perspectiveLH_NO(glm::radians(std::clamp(cam->fieldOfView, 1.0f, 179.0f)), aspect,
                                     std::max(0.01f, cam->nearClip), std::max(cam->nearClip + 0.1f, cam->farClip));
    }
    glm::mat4 vp = proj * view;
    float horizon = 0.5f;
    // The horizon is where a point 1000 units ahead at eye height lands on the screen, from 0 at
    // the bottom to 1 at the top. A level camera gives 0.5; one with a 60 degree field of view
    // pitched down by 30 gives 1, the top edge.
    glm::vec3 flat(fwd.x, 0, fwd.z);
    if (glm::length(flat) > 1e-3f) {
        glm::vec4 h = vp * glm::vec4(eye + glm::normalize(flat) * 1000.0f, 1.0f);
        if (h.w > 1e-4f) horizon = std::clamp(h.y / h.w * 0.5f + 0.5f, -1.0f, 2.0f);
    } else {
        // Looking straight down or up leaves no level direction to project. Down places the
        // horizon above the screen, so every pixel gets skyBottom; up places it below, so only the
        // upper part of the gradient shows.
        horizon = fwd.y < 0 ? 2.0f : -1.0f;
    }

    // The sky fills what the opaque scene left uncovered: drawn after it at the far plane, so
    // hidden sky pixels are rejected by the depth test before any shading.
    auto drawSky = [&] {
        // The sky's depth equals the far plane's, the usual cleared value, so the test must accept
        // equality or nothing would be drawn.
        glEnable(GL_DEPTH_TEST);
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
    if (!cam) {
        drawSky();
        return;
    }

    // Frustum planes (clip-space rows) for sphere culling.
    glm::vec4 planes[6];
    // glm indexes by column first, so these gather the rows of the matrix.
    glm::vec4 r0(vp[0][0], vp[1][0], vp[2][0], vp[3][0]), r1(vp[0][1], vp[1][1], vp[2][1], vp[3][1]);
    glm::vec4 r2(vp[0][2], vp[1][2], vp[2][2], vp[3][2]), r3(vp[0][3], vp[1][3], vp[2][3], vp[3][3]);
    // A point is in view when -w <= x <= w, and likewise for y and z; each plane is one of those
    // six tests, positive on the inner side.
    planes[0] = r3 + r0;
    planes[1] = r3 - r0;
    planes[2] = r3 + r1;
    planes[3] = r3 - r1;
    planes[4] = r3 + r2;
    planes[5] = r3 - r2;
    // With unit normals the plane test gives a distance in world units, which can be compared with
    // a radius.
    for (glm::vec4& p : planes) p /= glm::length(glm::vec3(p));

    // Batches are emptied but not removed, so their buffers, vector storage and uploaded copy
    // serve the next frame.
    for (Batch& b : m_batches) {
        b.current.clear();
        b.depth = 0;
    }
    for (Component* c : world.componentsOf(componentTypeOf<MeshRenderer>())) {
        if (!c || c->isDestroyed() || !c->isRunning()) continue;
        auto* mr = static_cast<MeshRenderer*>(c);
        if (!mr->mesh || !mr->material) continue;
        // Comes before culling because the bounds are read from the mesh, so a mesh may be
        // uploaded while still out of view.
        GpuMesh* gm = mesh(world, mr->mesh.id);
        if (!gm) continue;
        const MeshData& md = *gm->source;
        glm::mat4 m = mr->transform().localToWorld();
        glm::vec3 centre = glm::vec3(m * glm::vec4(md.boundsCenter, 1.0f));
        // The largest axis scale keeps the sphere around an unevenly scaled mesh: radius 0.5 under
        // scales 1, 2 and 5 becomes 2.5.
        float scale = std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
        float radius = md.boundsRadius * scale;
        bool visible = true;
        // Culled once the sphere lies wholly behind one plane. A sphere near a corner of the
        // frustum can pass while out of sight, which costs a draw but hides nothing.
        for (const glm::vec4& p : planes)
            if (glm::dot(glm::vec3(p), centre) + p.w < -radius) {
                visible = false;
                break;
            }
        if (!visible) {
            stats.culled++;
            continue;
        }
        const MaterialData* mat = materialData(world, mr->material);
        bool transparent = mat && mat->transparent;
        Batch& b = batch(mr->mesh.id, mr->material.id, transparent);
        Instance inst;
        // Stored by rows, with the translation in w, so the shader needs one dot product per
        // coordinate; the fourth row of the model matrix is left out.
        inst.row0 = glm::vec4(m[0][0], m[1][0], m[2][0], m[3][0]);
        inst.row1 = glm::vec4(m[0][1], m[1][1], m[2][1], m[3][1]);
        inst.row2 = glm::vec4(m[0][2], m[1][2], m[2][2], m[3][2]);
        inst.tint = toVec(mr->color);
        b.current.push_back(inst);
        b.ground = gm->ground;
        // Transparent batches sort by their farthest instance, opaque ones by their nearest. The
        // opaque case takes the first instance's distance outright, since a minimum with the reset
        // value 0 would stay 0.
        float dist = glm::length(centre - eye);
        if (transparent)
            b.depth = std::max(b.depth, dist);
        else
            // By centre, not nearest point: a long street floor would otherwise go first and be
            // shaded again wherever the buildings standing on its verges cover it.
            b.depth = b.current.size() == 1 ? dist : std::min(b.depth, dist);
    }

    // Light.
    glm::vec3 lightDir = glm::normalize(glm::vec3(-0.4f, 0.85f, -0.35f));
    // These defaults light the scene when no Light is running; otherwise the first running one
    // replaces them and the rest are ignored.
    glm::vec3 lightColor(1.0f, 0.96f, 0.88f), ambient(0.45f, 0.48f, 0.55f);
    for (Component* c : world.componentsOf(componentTypeOf<Light>()))
        if (c && !c->isDestroyed() && c->isRunning()) {
            auto* l = static_cast<Light*>(c);
            // The shader wants the direction towards the light, the opposite of the way it shines.
            lightDir = -glm::normalize(l->transform().forward());
            lightColor = glm::vec3(l->color.r, l->color.g, l->color.b) * l->intensity;
            ambient = glm::vec3(l->ambient.r, l->ambient.g, l->ambient.b);
            break;
        }

    m_order.clear();
    for (size_t i = 0; i < m_batches.size(); ++i)
        if (!m_batches[i].current.empty()) m_order.push_back(uint32_t(i));
    // Opaque near to far (so the depth test rejects hidden fragments early), the ground after
    // the rest (it hides nothing, while buildings and props hide much of its verges), then the
    // transparent ones far to near.
    // Insertion sort: a few dozen batches, stable, and no temporary buffer (no allocation a frame).
    auto before = [&](uint32_t a, uint32_t b) {
        // For example, an opaque batch at 30, ground at 5 and transparent ones at 10 and 20 are
        // drawn as 30, 5, 20, 10. Equal depths compare false both ways, so such batches keep their
        // order.
        const Batch &x = m_batches[a], &y = m_batches[b];
        if (x.transparent != y.transparent) return !x.transparent;
        if (!x.transparent && x.ground != y.ground) return y.ground;
        return x.transparent ? x.depth > y.depth : x.depth < y.depth;
    };
    for (size_t i = 1; i < m_order.size(); ++i)
        for (size_t j = i; j > 0 && before(m_order[j], m_order[j - 1]); --j) std::swap(m_order[j], m_order[j - 1]);

    m_mesh.use();
    glUniformMatrix4fv(m_u.viewProj, 1, GL_FALSE, glm::value_ptr(vp));
    glUniform3f(m_u.eye, eye.x, eye.y, eye.z);
    glUniform3f(m_u.lightDir, lightDir.x, lightDir.y, lightDir.z);
    glUniform3f(m_u.lightColor, lightColor.x, lightColor.y, lightColor.z);
    glUniform3f(m_u.ambient, ambient.x, ambient.y, ambient.z);
    glUniform2f(m_u.fog, fogStart, fogEnd);
    glUniform3f(m_u.skyTop, skyTop.r, skyTop.g, skyTop.b);
    glUniform3f(m_u.skyBottom, skyBottom.r, skyBottom.g, skyBottom.b);
    glUniform1f(m_u.horizon, horizon);
    glUniform1i(m_u.tex, 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Clockwise triangles face the viewer here, the reverse of GL's default; back-face culling
    // below depends on it.
    glFrontFace(GL_CW);

    bool blending = false, skyDrawn = false;
    for (uint32_t idx : m_order) {
        Batch& b = m_batches[idx];
        // Transparent batches blend over what is already drawn and write no depth, so a sky drawn
        // after them would paint over them.
        if (b.transparent && !skyDrawn) {
            drawSky();
            skyDrawn = true;
            // drawSky switched programs. The uniforms set above are kept by the mesh program and
            // need not be sent again.
            m_mesh.use();
        }
        upload(b, stats);
        const MaterialData* mat = materialData(world, MaterialRef{{b.material}});
        const MaterialData& md = mat ? *mat : defaultMaterial();
        // Set once, as no opaque batch follows a transparent one, and after drawSky, which turns
        // blending off. Depth is still tested, so opaque meshes hide these, but not written, so
        // they do not cut holes in each other; both sides of a face are drawn.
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
        glBindTexture(GL_TEXTURE_2D, md.mainTexture ? texture(world, md.mainTexture.id) : m_whiteTex);
        glUniform4f(m_u.uvTransform, md.tiling.x, md.tiling.y, md.offset.x, md.offset.y);
        glUniform1i(m_u.boxUV, md.boxUV ? 1 : 0);
        glUniform4f(m_u.matColor, md.color.r, md.color.g, md.color.b, md.color.a);
        glUniform1i(m_u.unlit, md.unlit ? 1 : 0);
        glUniform1i(m_u.noFog, md.noFog ? 1 : 0);
        const GpuMesh& gm = m_meshes[b.mesh];
        // Must follow upload(), which creates the vertex array on first use and unbinds it again.
        glBindVertexArray(b.vao);
        glDrawElementsInstanced(GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(b.current.size()));
        stats.drawCalls++;
        stats.batches++;
        stats.instances += int(b.current.size());
        // A mesh of 36 indices with 10 instances counts as 12 * 10 = 120 triangles.
        stats.triangles += gm.indexCount / 3 * int(b.current.size());
    }
    // Reached with the sky undrawn when there were no transparent batches, or no batches at all.
    if (!skyDrawn) drawSky();
    glBindVertexArray(0);
    // Depth writes have to be on again, because the mask also stops glClear from clearing the
    // depth buffer.
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
}

} // namespace engine
