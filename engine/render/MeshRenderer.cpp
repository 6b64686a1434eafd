/*
 * Hooks the MeshRenderer component into the engine's component registration; its fields and
 * behaviour are declared in the header.
 */
#include "engine/render/MeshRenderer.h"

namespace engine {
ENGINE_REGISTER_COMPONENT(MeshRenderer);
} // namespace engine
