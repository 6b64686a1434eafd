// A font asset: which TrueType file to rasterise; the renderer loads it when it first draws text.
#pragma once
#include <string>

namespace engine {

/// Resolved font file; empty path or a missing file means the built-in bitmap fallback.
struct FontData {
    std::string path;
    /// Size in pixels the glyph atlas is rasterised at (drawn text scales from it).
    float atlasSize = 48;
};

} // namespace engine
