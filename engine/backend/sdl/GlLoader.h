// The GL entry points looked up through SDL (the renderer itself knows no window library).
#pragma once
#include <string>

namespace engine::gl {

/// Fills the entry points from the current context (through SDL_GL_GetProcAddress). False, with
/// the missing function's name in `error`, when the driver lacks one.
bool load(std::string& error);

} // namespace engine::gl
