// Packs every texture the GUI draws (and the font's glyphs) into a few large atlas pages, so a
// whole GUI pass is drawn with one or two draw calls whatever the number of elements.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Reflect.h"

namespace engine {

class FrameAssets;

/// Where an image lives: page index and its uv rectangle (u0, v0, u1, v1), v0 at the top. The v
/// of a shared page is measured against its full side; the GUI shader scales it to the rows the
/// page has grown to (pageVScale), so a region stays valid when its page grows.
struct AtlasRegion {
    int page = -1;
    glm::vec4 uv{0, 0, 1, 1};
    int width = 0, height = 0;
    /// Unstretched border in source pixels (0: stretch the whole image).
    int slice = 0;
    bool valid() const { return page >= 0; }
};

class GuiAtlas {
public:
    /// Side of a shared page in pixels; larger images get a page of their own.
    static constexpr int kPageSize = 1024;
    /// Rows a shared page starts with; it grows by kGrowRows (keeping its contents) as images
    /// arrive. The driver clears a texture's whole storage, so a page only as tall as its
    /// contents saves memory on a GUI that fills a fraction of it.
    static constexpr int kFirstRows = 256;
    static constexpr int kGrowRows = 128;

    GuiAtlas();
    ~GuiAtlas();
    GuiAtlas(const GuiAtlas&) = delete;
    GuiAtlas& operator=(const GuiAtlas&) = delete;

    /// The region of a texture asset, generated and uploaded on first use; invalid when the
    /// reference is empty or not a texture.
    AtlasRegion texture(const FrameAssets& assets, TextureRef ref);
    /// Adds a raw premultiplied RGBA image (fonts); returns its region.
    AtlasRegion addImage(int width, int height, const uint8_t* rgba);
    /// A small opaque white patch (flat colour quads, lines).
    const AtlasRegion& white() const { return m_white; }
    /// The default GUI box (dark translucent fill, light border).
    const AtlasRegion& box() const { return m_box; }
    /// GL texture name of a page.
    uint32_t pageTexture(int page) const { return m_pages[size_t(page)].tex; }
    /// Factor from region v to the page texture's v (its full side over the rows it has).
    float pageVScale(int page) const {
        const Page& p = m_pages[size_t(page)];
        return float(p.size) / float(p.rows);
    }
    int pageCount() const { return int(m_pages.size()); }
    /// Forgets the pages' textures without a GL call (the context is gone).
    void abandon();
    /// Bytes of pixel data held on the GPU by the pages.
    int64_t bytes() const;

private:
    struct Page {
        uint32_t tex = 0;
        int size = 0; // width, and the height it may grow to
        int rows = 0; // height of the GL texture now
        int shelfY = 0, shelfH = 0, cursorX = 0;
        bool dedicated = false;
    };
    bool place(Page& p, int w, int h, int& x, int& y);
    int newPage(int size, bool dedicated);
    /// Gives a shared page at least `rows` rows, copying what it holds into the taller texture.
    void grow(Page& p, int rows);

    std::vector<Page> m_pages;
    std::unordered_map<uint32_t, AtlasRegion> m_byTexture;
    AtlasRegion m_white, m_box;
    std::vector<uint8_t> m_scratch;
};

} // namespace engine
