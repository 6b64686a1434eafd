// Text for the GUI: glyph distance fields rasterised once from a TrueType file with stb_truetype
// into the GUI atlas (crisp at every size), or stb_easy_font's built-in strokes when no font file
// is available.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Reflect.h"
#include "engine/gui/TextAnchor.h"

namespace engine {

class GuiAtlas;
class GuiBatch;

/// Glyph distance fields rasterised from a font file, ready to upload (no GL: any thread may
/// build one, e.g. while the window opens).
struct FontRaster {
    struct Glyph {
        int w = 0, h = 0;
        float xoff = 0, yoff = 0, advance = 0;
        std::vector<uint8_t> sdf; // w * h distances, 128 on the outline
    };
    bool ok = false;
    /// The file it was read from (empty: none was named).
    std::string path;
    float atlasSize = 48;
    float ascent = 0, descent = 0, lineGap = 0;
    std::vector<Glyph> glyphs; // printable ASCII, then the extras
};

class FontAtlas {
public:
    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    /// Reads a TrueType file and rasterises printable ASCII (and a few extras) at atlasSize
    /// pixels; ok is false for an empty path or an unreadable file.
    static FontRaster rasterize(const std::string& path, float atlasSize);
    /// The same from a font asset: its bytes when the content holds them, else its path.
    static FontRaster rasterize(const struct FontData& font);
    /// Uploads a raster into the GUI atlas; without one (ok false) text uses the built-in font.
    bool load(const FontRaster& raster, GuiAtlas& atlas);
    /// True when a TrueType font is in use.
    bool hasTrueType() const { return m_loaded; }

    /// Width of the widest line of text at a size in pixels.
    float measure(std::string_view text, float size) const;
    /// Height of one line at a size in pixels.
    float lineHeight(float size) const;

    /// Draws text placed in rect by the anchor (a zero-size rect is an anchor point), clipped.
    void draw(GuiBatch& batch, const GuiAtlas& atlas, std::string_view text, const Rect& rect, float size,
              const glm::vec4& color, TextAnchor anchor, const Rect& clip, bool outline) const;

private:
    struct Glyph {
        glm::vec4 uv{0.0f};
        int page = -1;
        float w = 0, h = 0;       // bitmap size at atlas size
        float xoff = 0, yoff = 0; // from the pen position on the baseline
        float advance = 0;
    };
    const Glyph* glyph(uint32_t codepoint) const;
    float lineWidth(std::string_view line, float size) const;
    void drawLine(GuiBatch& batch, const GuiAtlas& atlas, std::string_view line, float x, float baseline, float size,
                  const glm::vec4& color, const Rect& clip, bool outline) const;

    bool m_loaded = false;
    float m_atlasSize = 48;
    float m_ascent = 0, m_descent = 0, m_lineGap = 0; // at atlas size
    std::vector<Glyph> m_glyphs;                      // codepoints 32..126, then extras
    int m_whitePage = -1;
    glm::vec4 m_whiteUV{0.0f};
    mutable std::vector<char> m_easyBuf;
};

} // namespace engine
