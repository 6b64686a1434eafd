/*
 * Turns a TrueType font into distance-field glyphs, uploads them to the GUI atlas and draws
 * anchored, multi-line text as quads. The static rasterize step touches no member state and hands
 * its FontRaster to load, which copies the metrics and glyph images and decides through m_loaded
 * which path all later measuring and drawing takes. Until a load succeeds, text goes through
 * stb_easy_font instead. Glyphs are found by position, so the raster, m_glyphs and the lookup have
 * to agree on one order.
 */
#include "engine/backend/gl/FontAtlas.h"

#include "engine/gui/TextStyle.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#define STB_TRUETYPE_IMPLEMENTATION
#include "stb_easy_font.h"
#include "stb_truetype.h"

#include "engine/backend/gl/GuiAtlas.h"
#include "engine/backend/gl/GuiBatch.h"
#include "engine/core/Log.h"
#include "engine/gui/TextStyle.h"
#include "engine/render/FontData.h"
#include "engine/render/TrueTypeCheck.h"

namespace engine {

namespace {

// The lookup subtracts kFirst to get an index, so fontAtlasCodepoints must list these 95
// codepoints first and then kExtras in the same order; otherwise text shows the wrong glyphs.
constexpr uint32_t kFirst = 32, kLast = 126;
// Extra glyphs beyond ASCII that game texts may use.
constexpr uint32_t kExtras[] = {0xD7 /* multiplication sign */, 0xB0 /* degree */, 0x2022 /* bullet */};

/// Decodes one UTF-8 sequence; invalid bytes read as '?'.
uint32_t nextCodepoint(std::string_view s, size_t& i) {
    // At least one byte is consumed per call, which is what ends the callers' loops on malformed
    // text.
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) return '?';
    // Keeps the payload bits of the lead byte: 5, 4 or 3 for one, two or three continuation bytes.
    // The degree sign C2 B0 gives 2, then (2 << 6) | 0x30 = 0xB0.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks the sequence is not consumed, so the next call decodes it as a
        // character of its own.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

// stb_easy_font draws capitals about 7 units tall inside a 12-unit line.
constexpr float kEasyLine = 12.0f;

} // namespace

FontAtlas::FontAtlas() = default;
FontAtlas::~FontAtlas() = default;

FontRaster FontAtlas::rasterize(const std::string& path, float atlasSize) {
    FontData font;
    font.path = path;
    font.atlasSize = atlasSize;
    return rasterize(font);
}

// ok turns true only at the very end, so every early return yields a raster that load rejects,
// though its path and atlasSize are already filled in.
FontRaster FontAtlas::rasterize(const FontData& font) {
    FontRaster r;
    r.atlasSize = font.atlasSize;
    r.path = font.path;
    const float atlasSize = font.atlasSize;
    std::vector<uint8_t> file;
    if (font.bytes) {
        file.assign(font.bytes->begin(), font.bytes->end());
    } else {
        if (font.path.empty()) return r;
        std::ifstream in(font.path, std::ios::binary);
        if (!in) return r;
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (file.size() < 12 || file.size() > (64u << 20)) return r;
    // The rasteriser trusts every offset in the file: it reads only a font checked first, and
    // only the glyphs the check found.
    const std::vector<uint32_t> cps = fontAtlasCodepoints();
    // Filled by the check parallel to cps: glyphs[i] is the font's glyph index for cps[i].
    std::vector<int> glyphs;
    std::string why;
    if (!checkTrueType(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), cps, glyphs, why)) {
        logDiagf("font %s cannot be used (%s): using the built-in font", font.path.c_str(), why.c_str());
        return r;
    }
    stbtt_fontinfo info;
    int offset = stbtt_GetFontOffsetForIndex(file.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info, file.data(), offset)) return r;
    // This scale makes ascent minus descent span atlasSize pixels; descent is normally negative,
    // below the baseline.
    float scale = stbtt_ScaleForPixelHeight(&info, atlasSize);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    r.ascent = float(asc) * scale;
    r.descent = float(desc) * scale;
    r.lineGap = float(gap) * scale;

    const int pad = 6;
    const unsigned char onEdge = 128;
    // The distance falls by about 21.3 per pixel, from 128 on the outline to 64 three pixels out
    // and 0 at six, so the padding holds the whole outer falloff.
    const float distScale = 128.0f / float(pad);
    r.glyphs.resize(cps.size());
    for (size_t i = 0; i < cps.size(); ++i) {
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&info, glyphs[i], &adv, &lsb);
        FontRaster::Glyph& g = r.glyphs[i];
        g.advance = float(adv) * scale;
        int xo = 0, yo = 0;
        unsigned char* sdf = stbtt_GetGlyphSDF(&info, scale, glyphs[i], pad, onEdge, distScale, &g.w, &g.h, &xo, &yo);
        // The advance is stored before this point, so a blank glyph still moves the pen.
        if (!sdf) continue; // blank glyph (space)
        g.sdf.assign(sdf, sdf + size_t(g.w) * size_t(g.h));
        stbtt_FreeSDF(sdf, nullptr);
        g.xoff = float(xo);
        g.yoff = float(yo);
    }
    r.ok = true;
    return r;
}

bool FontAtlas::load(const FontRaster& raster, GuiAtlas& atlas) {
    // The white region is taken even when the raster failed, because the built-in font draws its
    // quads with it.
    m_whitePage = atlas.white().page;
    m_whiteUV = atlas.white().uv;
    m_atlasSize = raster.atlasSize;
    m_loaded = false;
    if (!raster.ok) return false;
    m_ascent = raster.ascent;
    m_descent = raster.descent;
    m_lineGap = raster.lineGap;
    m_glyphs.assign(raster.glyphs.size(), Glyph{});
    std::vector<uint8_t> rgba;
    for (size_t i = 0; i < raster.glyphs.size(); ++i) {
        const FontRaster::Glyph& src = raster.glyphs[i];
        Glyph& g = m_glyphs[i];
        g.advance = src.advance;
        // The page stays -1, which tells drawLine to emit no quad.
        if (src.sdf.empty()) continue;
        // White pixels with the distance in alpha, the four-channel form handed to the atlas.
        rgba.assign(src.sdf.size() * 4, 255);
        for (size_t p = 0; p < src.sdf.size(); ++p) rgba[p * 4 + 3] = src.sdf[p];
        AtlasRegion r = atlas.addImage(src.w, src.h, rgba.data());
        g.uv = r.uv;
        g.page = r.page;
        g.w = float(src.w);
        g.h = float(src.h);
        g.xoff = src.xoff;
        g.yoff = src.yoff;
    }
    m_loaded = true;
    return true;
}

// Needs a loaded font, since m_glyphs is empty before that. Extras follow the 95 ASCII glyphs, so
// the bullet is at index 97; anything unknown gets the question mark at index 31.
const FontAtlas::Glyph* FontAtlas::glyph(uint32_t cp) const {
    if (cp >= kFirst && cp <= kLast) return &m_glyphs[cp - kFirst];
    for (size_t i = 0; i < std::size(kExtras); ++i)
        if (kExtras[i] == cp) return &m_glyphs[kLast - kFirst + 1 + i];
    return &m_glyphs['?' - kFirst];
}

float FontAtlas::lineHeight(float size) const {
    if (!m_loaded) return size;
    return (m_ascent - m_descent) * size / m_atlasSize;
}

float FontAtlas::lineWidth(std::string_view line, float size) const {
    if (!m_loaded) {
        float w = 0;
        for (char c : line) w += (c >= 32 && c < 127) ? 6.0f : 6.0f; // easy font: ~6 units a glyph
        // Counts bytes, not codepoints: 10 bytes at size 24 give 60 * 24 / 12 = 120.
        return w * size / kEasyLine;
    }
    float k = size / m_atlasSize, w = 0;
    for (size_t i = 0; i < line.size();) w += glyph(nextCodepoint(line, i))->advance * k;
    return w;
}

float FontAtlas::measure(std::string_view text, float size) const {
    float best = 0;
    size_t start = 0;
    // The comparison includes the end so that empty text and a trailing newline each still give
    // one empty line; the following step moves start past the end.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        best = std::max(best, lineWidth(text.substr(start, end - start), size));
        start = end + 1;
    }
    return best;
}

void FontAtlas::drawLine(GuiBatch& batch, const GuiAtlas&, std::string_view line, float x, float baseline, float size,
                         const glm::vec4& color, const Rect& clip, bool outline) const {
    if (!m_loaded) {
        // stb_easy_font emits quads in its own units; scale them to the size asked for.
        float k = size / kEasyLine;
        // The scratch buffer only grows and is reused between draws, allowing roughly 270 bytes of
        // vertices per character.
        if (m_easyBuf.size() < line.size() * 270 + 64) m_easyBuf.resize(line.size() * 270 + 64);
        char text[512];
        // stb_easy_font needs a terminated string, so the line is copied, and at most 511 bytes of
        // it are drawn.
        size_t n = std::min(line.size(), sizeof text - 1);
        std::memcpy(text, line.data(), n);
        text[n] = 0;
        int quads = stb_easy_font_print(0, 0, text, nullptr, m_easyBuf.data(), int(m_easyBuf.size()));
        const float* v = reinterpret_cast<const float*>(m_easyBuf.data());
        float top = baseline - 7.0f * k; // capitals are 7 units tall, standing on the baseline
        // Light text gets a drop shadow in place of the distance-field outline.
        float shadow = outline ? std::max(1.0f, k) : 0.0f;
        // Pass 0 lays down the shadow and pass 1 the text over it; without an outline only pass 1
        // runs. The shadow's alpha is multiplied by the text's, so both fade together.
        for (int pass = outline ? 0 : 1; pass < 2; ++pass) {
            glm::vec4 c =
                pass == 0 ? glm::vec4(kTextOutline.r, kTextOutline.g, kTextOutline.b, kTextOutline.a * color.w) : color;
            float o = pass == 0 ? shadow : 0.0f;
            for (int q = 0; q < quads; ++q) {
                const float* p = v + q * 16; // 4 vertices of x, y, z, colour
                // Vertices 0 and 2 are opposite corners, which is enough to rebuild the rectangle.
                float x0 = p[0], y0 = p[1], x1 = p[8], y1 = p[9];
                Rect r{x + o + std::min(x0, x1) * k, top + o + std::min(y0, y1) * k, std::fabs(x1 - x0) * k,
                       std::fabs(y1 - y0) * k};
                batch.quad(r, m_whiteUV, m_whitePage, c, GuiMode::Image, clip);
            }
        }
        return;
    }
    float k = size / m_atlasSize;
    GuiMode mode = outline ? GuiMode::TextOutlined : GuiMode::Text;
    for (size_t i = 0; i < line.size();) {
        const Glyph* g = glyph(nextCodepoint(line, i));
        if (g->page >= 0) {
            Rect r{x + g->xoff * k, baseline + g->yoff * k, g->w * k, g->h * k};
            batch.quad(r, g->uv, g->page, color, mode, clip);
        }
        // Must add up the same advances as lineWidth, or anchored text would sit off its place.
        x += g->advance * k;
    }
}

void FontAtlas::draw(GuiBatch& batch, const GuiAtlas& atlas, std::string_view text, const Rect& rect, float size,
                     const glm::vec4& color, TextAnchor anchor, const Rect& clip, bool outline) const {
    if (text.empty() || size <= 0) return;
    int lines = 1;
    for (char c : text) lines += c == '\n';
    float lh = lineHeight(size);
    float blockH = lh * float(lines);
    float ax = anchorX(anchor), ay = anchorYDown(anchor);
    // With a height of 100, two lines of 20 and ay 0.5, the block starts 30 below rect.y. A
    // zero-height rect leaves just the shift by the block's own height.
    float top = rect.y + (rect.height - blockH) * ay;
    float ascent = m_loaded ? m_ascent * size / m_atlasSize : size * 0.8f;
    size_t start = 0;
    for (int l = 0; l < lines; ++l) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        float w = lineWidth(line, size);
        // Each line is placed by its own width, so lines of a centred block are centred
        // separately.
        float x = rect.x + (rect.width - w) * ax;
        drawLine(batch, atlas, line, std::round(x), top + float(l) * lh + ascent, size, color, clip, outline);
        start = end + 1;
    }
}

} // namespace engine
