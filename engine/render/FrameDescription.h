// What the 3D pass draws in one frame, worked out without the GPU: camera, sky and fog, the
// light, and the running mesh renderers that survive frustum culling, batched by mesh and
// material and put in draw order. A backend only uploads and draws it.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Reflect.h"

namespace engine {

class World;
struct MeshData;
class Camera;
class MeshRenderer;
class Entity;

/// One drawn copy of a mesh: the model matrix's first three rows and a tint.
struct FrameInstance {
    glm::vec4 row0, row1, row2;
    glm::vec4 tint;
    bool operator==(const FrameInstance& o) const {
        return row0 == o.row0 && row1 == o.row1 && row2 == o.row2 && tint == o.tint;
    }
};

/// Every visible renderer sharing a mesh, a material and transparency.
struct FrameBatch {
    uint32_t mesh = 0, material = 0;
    bool transparent = false;
    /// Flat across y (a street or platform): it hides nothing, so it is drawn after the other
    /// opaque batches.
    bool ground = false;
    /// Opaque: nearest instance centre; transparent: farthest (distances from the eye).
    float depth = 0;
    std::vector<FrameInstance> instances;
};

struct FrameDescription {
    /// False when the world has no camera: only the sky is drawn.
    bool hasCamera = false;
    glm::mat4 viewProj{1.0f};
    glm::vec3 eye{0.0f};
    Color skyTop, skyBottom;
    float fogStart = 50, fogEnd = 110;
    /// Screen height (0 bottom, 1 top) of the horizon, for the sky gradient.
    float horizon = 0.5f;
    glm::vec3 lightDir{0.0f}, lightColor{0.0f}, ambient{0.0f};
    /// Batches keep their index from frame to frame (a backend keys its buffers by it); a batch
    /// with nothing visible this frame has no instances.
    std::vector<FrameBatch> batches;
    /// Indices of the non-empty batches in draw order: opaque near to far, the ground after the
    /// other opaque ones, then transparent far to near.
    std::vector<uint32_t> order;
    /// Renderers skipped by frustum culling.
    int culled = 0;
};

/// Builds a FrameDescription each frame, reusing its storage (no allocation in a steady frame).
class FrameBuilder {
public:
    FrameBuilder();
    /// Describes the world's frame for a drawable of width x height pixels.
    const FrameDescription& build(const World& world, int width, int height);
    const FrameDescription& frame() const { return m_frame; }
    /// The mesh asset's data when it can be drawn (a mesh with triangles), else null.
    static const MeshData* drawableMesh(const World& world, uint32_t id);

private:
    FrameBatch& batch(uint32_t mesh, uint32_t material, bool transparent);
    bool isGround(uint32_t id, const MeshData& mesh);
    // The steps of build, in order.
    void describeSky(const World& world, const Camera* cam);
    void describeView(const Camera* cam, float aspect);
    void clearBatches();
    void describeLight(const World& world);
    void collectInstances(const World& world);
    void orderBatches();

    FrameDescription m_frame;
    size_t m_lastBatch = 0;
    struct GroundFlag {
        const MeshData* source = nullptr;
        bool ground = false;
    };
    std::unordered_map<uint32_t, GroundFlag> m_ground; // by mesh asset id
    /// World placement of each renderer as of its transform chain's stamp, by its position in
    /// the world's renderer list (checked against the renderer): unmoved renderers cost no
    /// matrix chain.
    struct Placement {
        const void* renderer = nullptr;
        const MeshData* mesh = nullptr;
        uint64_t version = 0;
        glm::vec4 row0{0.0f}, row1{0.0f}, row2{0.0f};
        glm::vec3 centre{0.0f};
        float radius = 0;
    };
    std::vector<Placement> m_placements;
    /// Enabled renderers with a mesh and a material, found by the first walk of a frame.
    struct Candidate {
        const MeshRenderer* renderer;
        const Entity* entity;
        uint32_t index; // in the world's renderer list
        uint32_t mesh;  // the renderer's mesh asset id
    };
    std::vector<Candidate> m_candidates;
    const Placement& placementOf(size_t index, const MeshRenderer& mr, const MeshData& mesh);
};

} // namespace engine
