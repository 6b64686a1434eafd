// What the 3D pass draws in one frame, worked out without the GPU (FrameBuilder): camera, sky and
// fog, the light, and the running mesh renderers that survive frustum culling, batched by mesh
// and material and put in draw order. A backend only uploads and draws it.
#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Reflect.h"

namespace engine {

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

} // namespace engine
