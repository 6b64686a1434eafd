// Saves the current framebuffer as a PNG (the --screenshot option).
#pragma once
#include <string>

namespace engine {

/// Reads the back buffer (call before presenting) and writes it to a PNG file; false on failure.
bool saveScreenshot(const std::string& file, int width, int height, std::string& error);

} // namespace engine
