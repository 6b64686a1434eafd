// Which textures a world's scene can draw: every texture (and material's texture) named by a
// field of a live entity's or template's component. The window backend generates the pixels of
// these ahead of the first frame that needs them, in parallel, instead of all textures at start.
#pragma once
#include <cstdint>
#include <vector>

namespace engine {

class World;
struct TextureData;

/// Texture asset ids referenced by the scene and the template library, each once, in first-seen order.
std::vector<uint32_t> texturesInUse(const World& world);

/// Of those, the textures whose pixels are neither generated nor on the GPU yet.
std::vector<const TextureData*> texturesToGenerate(const World& world);

} // namespace engine
