/*
 * Packs images into GL textures and hands back regions that say where each one lies. addImage puts
 * small images on shared pages, in shelves filled left to right and then downwards, and gives
 * larger ones a page of their own. Shared pages start short, and grow swaps in a taller texture;
 * uvs are measured against the page's full side, so regions given out earlier stay right. texture
 * remembers regions by asset id, so an asset is uploaded once per atlas. Space is never reused,
 * and a context must be current from the constructor on.
 */
#include "engine/backend/gl/GuiAtlas.h"

#include <algorithm>
#include <cstring>

#include "engine/backend/gl/Gl.h"

#include "engine/content/procedural/TextureGen.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/TextureData.h"

namespace engine {

namespace {
constexpr int kPad = 1; // replicated edge around each image so bilinear sampling never bleeds
}

GuiAtlas::GuiAtlas() {
    uint8_t white[8 * 8 * 4];
    std::memset(white, 255, sizeof white);
    m_white = addImage(8, 8, white);
    // Shrink the white patch's uvs to its centre so filtering never reaches a neighbour.
    glm::vec4 uv = m_white.uv;
    // The patch lands at the page's corner, so behind its padding the uvs run from 1/1024 to
    // 9/1024, and both corners become 5/1024.
    glm::vec2 c((uv.x + uv.z) * 0.5f, (uv.y + uv.w) * 0.5f);
    m_white.uv = glm::vec4(c, c);

    texgen::Params p;
    p.kind = "panel";
    p.width = 64;
    p.height = 64;
    p.colors["color"] = Color{0.05f, 0.07f, 0.15f, 0.72f};
    p.colors["borderColor"] = Color{1, 1, 1, 0.55f};
    p.numbers["radius"] = 12;
    p.numbers["border"] = 2;
    std::vector<uint8_t> px(size_t(p.width * p.height * 4));
    texgen::generate(p, px.data());
    m_box = addImage(p.width, p.height, px.data());
    // The unstretched border of 16 is wider than the radius of 12 asked for above, which leaves
    // the rounding to the corner pieces of the nine-part draw.
    m_box.slice = 16;
}

GuiAtlas::~GuiAtlas() {
    for (Page& p : m_pages)
        if (p.tex) glDeleteTextures(1, &p.tex);
}

void GuiAtlas::abandon() {
    // With the names zeroed, the destructor finds nothing to delete.
    for (Page& p : m_pages) p.tex = 0;
}

int GuiAtlas::newPage(int size, bool dedicated) {
    Page p;
    p.size = size;
    // A dedicated page gets its full height at once because place never adds to it, so it never
    // grows.
    p.rows = dedicated ? size : std::min(size, kFirstRows);
    p.dedicated = dedicated;
    glGenTextures(1, &p.tex);
    glBindTexture(GL_TEXTURE_2D, p.tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, p.rows, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    m_pages.push_back(p);
    return int(m_pages.size()) - 1;
}

void GuiAtlas::grow(Page& p, int rows) {
    // In steps of kGrowRows: a page ends up only a little taller than what it holds, and grows a
    // handful of times in a session (each a copy on the GPU of at most a few megabytes).
    int newRows = std::min(p.size, (rows + kGrowRows - 1) / kGrowRows * kGrowRows);
    if (newRows <= p.rows) return;
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, p.size, newRows, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Copy the old rows on the GPU: the old texture is read through a framebuffer of its own;
    // the framebuffer being drawn into is left as it was.
    GLint readFb = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFb);
    GLuint fb = 0;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p.tex, 0);
    // The copy reads from the framebuffer just bound and writes to the bound texture, the new one.
    // The old texture must therefore live until after this.
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, p.size, p.rows);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFb));
    glDeleteFramebuffers(1, &fb);
    glDeleteTextures(1, &p.tex);
    p.tex = tex;
    p.rows = newRows;
}

// Works on copies of the cursor and stores them only once the image is known to fit, so a refusal
// leaves the page unchanged and addImage can try the next.
bool GuiAtlas::place(Page& p, int w, int h, int& x, int& y) {
    if (p.dedicated) return false;
    int shelfY = p.shelfY, shelfH = p.shelfH, cursorX = p.cursorX;
    if (cursorX + w > p.size) { // next shelf
        shelfY += shelfH;
        shelfH = 0;
        cursorX = 0;
    }
    if (shelfY + h > p.size || w > p.size) return false;
    if (shelfY + h > p.rows) grow(p, shelfY + h);
    p.shelfY = shelfY;
    // A shelf is as tall as its tallest image. After the 10-pixel white patch (padding included)
    // the 66-pixel box goes beside it at x = 10, and the next shelf starts at y = 66.
    p.shelfH = std::max(shelfH, h);
    x = cursorX;
    y = shelfY;
    p.cursorX = cursorX + w;
    return true;
}

AtlasRegion GuiAtlas::addImage(int width, int height, const uint8_t* rgba) {
    int w = width + 2 * kPad, h = height + 2 * kPad;
    int page = -1, x = 0, y = 0;
    if (w <= kPageSize && h <= kPageSize) {
        for (size_t i = 0; i < m_pages.size() && page < 0; ++i)
            if (place(m_pages[i], w, h, x, y)) page = int(i);
        if (page < 0) {
            page = newPage(kPageSize, false);
            place(m_pages[size_t(page)], w, h, x, y);
        }
    } else {
        // The smallest power of two that holds the padded image: 1024 x 1024 needs 1026, so its
        // side is 2048. x and y stay 0.
        int side = 1;
        while (side < std::max(w, h)) side *= 2;
        page = newPage(side, true);
    }
    // Copy with a replicated one-pixel border.
    m_scratch.resize(size_t(w) * size_t(h) * 4);
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx) {
            // Clamping repeats the edge pixels: for a width of 8, xx from 0 to 9 reads columns 0,
            // 0, 1 and so on to 7, 7.
            int sx = std::clamp(xx - kPad, 0, width - 1), sy = std::clamp(yy - kPad, 0, height - 1);
            std::memcpy(&m_scratch[(size_t(yy) * size_t(w) + size_t(xx)) * 4],
                        &rgba[(size_t(sy) * size_t(width) + size_t(sx)) * 4], 4);
        }
    // Looked up only now, since newPage may move the vector's elements and grow may have replaced
    // the texture.
    const Page& p = m_pages[size_t(page)];
    glBindTexture(GL_TEXTURE_2D, p.tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, m_scratch.data());
    AtlasRegion r;
    r.page = page;
    r.width = width;
    r.height = height;
    float s = float(p.size);
    // The uvs leave out the padding. Both axes divide by the full side, not by the rows the page
    // has now.
    r.uv = {float(x + kPad) / s, float(y + kPad) / s, float(x + kPad + width) / s, float(y + kPad + height) / s};
    return r;
}

AtlasRegion GuiAtlas::texture(const FrameAssets& assets, TextureRef ref) {
    if (!ref) return {};
    auto it = m_byTexture.find(ref.id);
    if (it != m_byTexture.end()) return it->second;
    AtlasRegion r;
    if (const TextureData* t = assets.texture(ref.id)) {
        r = addImage(t->width, t->height, t->pixels().data());
        r.slice = t->sliceBorder;
        t->markUploaded(); // the atlas page holds it from now on
    }
    // An id with no texture is stored too, as an invalid region, so later draws do not search the
    // assets again.
    m_byTexture.emplace(ref.id, r);
    return r;
}

int64_t GuiAtlas::bytes() const {
    int64_t b = 0;
    // Counts the rows allocated now, at 4 bytes a pixel: a new shared page of 1024 x 256 is
    // 1048576 bytes.
    for (const Page& p : m_pages) b += int64_t(p.size) * p.rows * 4;
    return b;
}

} // namespace engine
