// libFuzzer target: any bytes as the content's font, through the rasteriser the window runs on a
// worker at start-up. It must never crash, hang or trip a sanitizer: a font it cannot read
// safely gives no raster (the built-in font is used), one it accepts gives glyph fields exactly
// as large as they say.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/backend/gl/FontAtlas.h"
#include "engine/core/Log.h"
#include "engine/render/FontData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::setDiagQuiet(true);
        return true;
    }();
    (void)quiet;
    engine::FontData font;
    font.path = "fonts/fuzz.ttf";
    font.bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
    // Smaller than the game's 48 px, so each run is quick; the reads are the same.
    font.atlasSize = 16;
    const engine::FontRaster raster = engine::FontAtlas::rasterize(font);
    if (!raster.ok) return 0;
    for (const auto& g : raster.glyphs)
        if (g.w < 0 || g.h < 0 || g.sdf.size() != size_t(g.w) * size_t(g.h)) {
            std::fprintf(stderr, "a glyph field of %zu bytes for %d x %d\n", g.sdf.size(), g.w, g.h);
            std::abort();
        }
    return 0;
}
