// Pixels of a texture asset, generated on first use from the parsed recipe.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

/// An RGBA8 texture. Headless runs never ask for pixels, so recipes cost nothing until drawn.
struct TextureData {
    int width = 1;
    int height = 1;
    /// Repeat (true) or clamp to the edge (false) when sampled outside 0..1.
    bool repeat = true;
    /// Smooth (mip-mapped) or nearest sampling.
    bool filter = true;
    /// Pixels from each edge kept unstretched when the GUI draws the texture over a rectangle
    /// (rounded panels, buttons, frames); 0 stretches the whole image.
    int sliceBorder = 0;
    /// Fills width * height * 4 bytes, rows from the top (v = 0), colour premultiplied by alpha.
    std::function<void(uint8_t* rgba)> generate;

    /// The pixels, generated on the first call (not thread-safe: one thread per texture at a
    /// time; the render thread once the window runs).
    const std::vector<uint8_t>& pixels() const {
        if (m_pixels.empty()) {
            m_pixels.assign(size_t(width) * size_t(height) * 4, 255);
            if (generate) generate(m_pixels.data());
        }
        return m_pixels;
    }

    /// The renderer holds its own copy now: the pixels are freed (pixels() would make them again).
    void markUploaded() const {
        m_uploaded = true;
        std::vector<uint8_t>().swap(m_pixels);
    }
    /// Neither generated nor uploaded yet.
    bool needsPixels() const { return !m_uploaded && m_pixels.empty(); }

private:
    mutable std::vector<uint8_t> m_pixels;
    mutable bool m_uploaded = false;
};

} // namespace engine
