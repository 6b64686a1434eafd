// Geometry of a mesh asset: indexed triangles with normals, uvs and vertex colours.
#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

/// Triangle mesh in the mesh's local space (left-handed, y up). Triangles wind clockwise seen
/// from the front, every attribute array has one entry per vertex.
struct MeshData {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    /// Linear RGBA 0..1, multiplied with the texture and the material colour.
    std::vector<glm::vec4> colors;
    std::vector<uint32_t> indices;
    /// Bounding sphere in local space (set by computeBounds), used for culling.
    glm::vec3 boundsCenter{0.0f};
    float boundsRadius = 0;

    /// Number of triangles.
    size_t triangleCount() const { return indices.size() / 3; }
    /// Sets the bounding sphere from the positions.
    void computeBounds();
    /// Appends another mesh (indices rebased).
    void append(const MeshData& other);
};

} // namespace engine
