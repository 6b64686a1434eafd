// The 3D pass: a sky gradient, then every running MeshRenderer seen by the main camera, batched
// by mesh and material and drawn instanced, lit by one directional light and fogged into the sky.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/backend/sdl/GlShader.h"
#include "engine/render/Renderer.h"

namespace engine {

class World;
struct MeshData;
struct TextureData;

class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    bool init(std::string& error);
    /// Draws the scene into the current framebuffer (viewport already set); adds to stats.
    void render(World& world, int width, int height, RenderStats& stats);

private:
    /// Per-instance data: the model matrix's first three rows and a tint.
    struct Instance {
        glm::vec4 row0, row1, row2;
        glm::vec4 tint;
        bool operator==(const Instance& o) const {
            return row0 == o.row0 && row1 == o.row1 && row2 == o.row2 && tint == o.tint;
        }
    };
    struct GpuMesh {
        const MeshData* source = nullptr;
        uint32_t vbo = 0, ibo = 0;
        int indexCount = 0;
        bool ground = false; // flat across y: occludes nothing, so drawn after the other opaque meshes
    };
    struct Batch {
        uint32_t mesh = 0, material = 0;
        bool transparent = false;
        bool ground = false; // its mesh is ground (GpuMesh::ground)
        uint32_t vao = 0, instanceVbo = 0;
        size_t capacity = 0;
        std::vector<Instance> current, uploaded;
        float depth = 0; // farthest instance distance (transparent sorting)
    };
    struct GpuTexture {
        const TextureData* source = nullptr;
        uint32_t tex = 0;
    };
    GpuMesh* mesh(const World& world, uint32_t id);
    uint32_t texture(const World& world, uint32_t id);
    Batch& batch(uint32_t mesh, uint32_t material, bool transparent);
    void upload(Batch& b, RenderStats& stats);

    GlShader m_sky, m_mesh;
    struct MeshUniforms {
        int viewProj, eye, uvTransform, boxUV, tex, matColor, lightDir, lightColor, ambient, unlit, fog, noFog, skyTop,
            skyBottom, horizon, viewportH;
    } m_u{};
    struct SkyUniforms {
        int skyTop, skyBottom, horizon, viewportH;
    } m_su{};
    uint32_t m_skyVao = 0;
    uint32_t m_whiteTex = 0;
    std::unordered_map<uint32_t, GpuMesh> m_meshes;
    std::unordered_map<uint32_t, GpuTexture> m_textures;
    std::vector<Batch> m_batches;
    std::vector<uint32_t> m_order; // batch indices in draw order
    size_t m_lastBatch = 0;
};

} // namespace engine
