// How wide and tall text is drawn, in the font labels are drawn with: what lays text out before
// it is drawn asks this (the renderer, which holds the font, answers).
#pragma once
#include <string_view>

namespace engine {

class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    /// Width of the widest line of text at a size in pixels.
    virtual float textWidth(std::string_view text, float size) const = 0;
    /// Height of one line at a size in pixels.
    virtual float lineHeight(float size) const = 0;
};

} // namespace engine
