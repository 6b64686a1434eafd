#include "engine/backend/sdl/SdlPlatform.h"

#include "engine/backend/sdl/SdlWindow.h"
#include "engine/core/Log.h"

namespace engine {

void SdlPlatform::launch(const std::string& url) {
    // Platform::openURL has already refused anything but a well-formed http(s) address.
    if (!SdlWindow::openUrl(url)) logDiagf("link: the system could not open %s", url.c_str());
}

} // namespace engine
