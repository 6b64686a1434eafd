// Run-time material changes and lookups shared by the game and the renderer.
#pragma once
#include "engine/core/Reflect.h"
#include "engine/render/MaterialData.h"

namespace engine {

class World;
class Camera;

/// Sets a material's main texture for the rest of the run; every renderer sharing it follows.
/// Empty or unknown references do nothing.
void setMaterialTexture(World& world, MaterialRef material, TextureRef texture);
/// The material's current main texture (empty when the material is unknown).
TextureRef materialTexture(const World& world, MaterialRef material);
/// The material's data, or null.
const MaterialData* materialData(const World& world, MaterialRef material);
/// The camera to draw from: the running Camera on the first running entity tagged "MainCamera",
/// else the first running Camera; null when there is none.
Camera* findMainCamera(const World& world);

} // namespace engine
