// A font asset: which TrueType file to rasterise; the renderer loads it when it first draws text.
#pragma once
#include <memory>
#include <string>

namespace engine {

/// Resolved font file; empty path or a missing file means the built-in bitmap fallback.
struct FontData {
    /// A system font file, or for a font from the content its name there (for messages).
    std::string path;
    /// The file's bytes when it comes from the content (read through its file source).
    std::shared_ptr<const std::string> bytes;
    /// Size in pixels the glyph atlas is rasterised at (drawn text scales from it).
    float atlasSize = 48;
};

} // namespace engine
