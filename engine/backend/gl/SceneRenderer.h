// The 3D pass: uploads and draws a frame description (engine/render/FrameDescription.h): every
// batch of mesh copies seen by the camera drawn instanced, lit by one directional light and
// fogged into the sky, and the sky gradient behind them.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/backend/gl/GlShader.h"
#include "engine/render/FrameDescription.h"
#include "engine/render/Renderer.h"

namespace engine {

class FrameAssets;
struct MeshData;
struct TextureData;

class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    bool init(std::string& error);
    /// Forgets every GPU object without a GL call (the context is gone); a new SceneRenderer
    /// uploads again what frames need.
    void abandon();
    /// Draws the scene into the current framebuffer (viewport already set); adds to stats.
    void render(const FrameDescription& frame, const FrameAssets& assets, RenderStats& stats);

private:
    struct GpuMesh {
        const MeshData* source = nullptr;
        uint32_t vbo = 0, ibo = 0;
        int indexCount = 0;
    };
    /// GPU side of the frame description's batch with the same index.
    struct GpuBatch {
        uint32_t vao = 0, instanceVbo = 0;
        size_t capacity = 0;
        std::vector<FrameInstance> uploaded;
    };
    struct GpuTexture {
        const TextureData* source = nullptr;
        uint32_t tex = 0;
    };
    GpuMesh* mesh(const FrameAssets& assets, uint32_t id);
    uint32_t texture(const FrameAssets& assets, uint32_t id);
    void upload(const FrameBatch& b, GpuBatch& g, RenderStats& stats);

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
    std::vector<GpuBatch> m_batches; // by the frame description's batch index
};

} // namespace engine
