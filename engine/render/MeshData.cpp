/*
 * Fits a bounding sphere to a mesh's vertices and merges meshes; merging leaves the sphere
 * unchanged, so computeBounds must run after the last append.
 */
#include "engine/render/MeshData.h"

#include <cmath>

namespace engine {

void MeshData::computeBounds() {
    if (positions.empty()) {
        boundsCenter = glm::vec3(0.0f);
        boundsRadius = 0;
        return;
    }
    glm::vec3 lo = positions[0], hi = positions[0];
    for (const glm::vec3& p : positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    boundsCenter = (lo + hi) * 0.5f;
    // Compares squared distances, leaving one square root for the end: positions (0,0,0) and
    // (2,0,0) give centre (1,0,0), radius 1.
    float r2 = 0;
    for (const glm::vec3& p : positions) {
        glm::vec3 d = p - boundsCenter;
        r2 = std::max(r2, glm::dot(d, d));
    }
    boundsRadius = std::sqrt(r2);
}

void MeshData::append(const MeshData& o) {
    // Read before positions grows: with 4 vertices already here, the other mesh's index 0 becomes
    // 4.
    uint32_t base = uint32_t(positions.size());
    positions.insert(positions.end(), o.positions.begin(), o.positions.end());
    normals.insert(normals.end(), o.normals.begin(), o.normals.end());
    uvs.insert(uvs.end(), o.uvs.begin(), o.uvs.end());
    colors.insert(colors.end(), o.colors.begin(), o.colors.end());
    for (uint32_t i : o.indices) indices.push_back(base + i);
}

} // namespace engine
