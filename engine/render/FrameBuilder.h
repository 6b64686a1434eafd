// Describes a world's 3D frame (FrameDescription) each frame: the main camera, sky, fog and light,
// and the running mesh renderers that survive frustum culling, batched and put in draw order.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/FrameDescription.h"

namespace engine {

class World;
struct MeshData;
class Camera;
class MeshRenderer;
class Entity;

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
