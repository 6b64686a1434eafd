#include "engine/render/Sky.h"

namespace engine {
ENGINE_REGISTER_COMPONENT(Sky);
} // namespace engine
