// Surface description of a material asset.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Reflect.h"

namespace engine {

/// How a mesh is shaded: texel x vertex colour x colour, lit by the scene light unless unlit.
/// Change the main texture at run time with setMaterialTexture (every sharer follows).
struct MaterialData {
    TextureRef mainTexture;
    Color color;
    /// Skips the lambert term (signs, glows, effects).
    bool unlit = false;
    /// Alpha blended, drawn after the opaque batches without depth writes.
    bool transparent = false;
    /// Repeats of the texture over the mesh's uv range 0..1.
    glm::vec2 tiling{1.0f, 1.0f};
    /// UV offset added after tiling.
    glm::vec2 offset{0.0f, 0.0f};
    /// Ignores the scene fog (sky decorations).
    bool noFog = false;
    /// Box projection: uvs come from the mesh's local position times the instance's scale
    /// (x-facing faces use z, y; z-facing x, y), so one scaled box shows the texture at a fixed
    /// size in world units (building facades of any height). Up-facing faces sample uv (0, 0).
    bool boxUV = false;
};

} // namespace engine
