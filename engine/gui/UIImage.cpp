// Retained image registration (drawn and hit-tested by the GuiSystem).
#include "engine/gui/UIImage.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(UIImage);

} // namespace engine
