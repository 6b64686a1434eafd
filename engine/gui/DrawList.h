// A frame's 2D draw commands (textures, boxes, labels) in screen pixels from the top-left, y down.
// The renderer draws them in order; tests read them. Text lives in one arena so a steady frame
// allocates nothing once the capacities have grown.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/gui/TextAnchor.h"

namespace engine {

/// Rectangle intersection (width/height 0 when they do not overlap).
Rect intersect(const Rect& a, const Rect& b);
/// True when a rectangle has no area.
inline bool isEmpty(const Rect& r) { return r.width <= 0 || r.height <= 0; }
/// True when a point lies inside (edges included on the left/top, excluded on the right/bottom).
inline bool contains(const Rect& r, float x, float y) {
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

enum class DrawKind : uint8_t {
    Texture, ///< texture (or a flat colour when texture is empty) stretched over rect, tinted by color
    Box,     ///< the default GUI box: dark translucent fill with a light border
    Label,   ///< text placed in rect by alignment (a zero-size rect is an anchor point)
};

/// One command; rect is absolute and clip is the clipping rectangle in force (absolute).
struct DrawCommand {
    DrawKind kind = DrawKind::Box;
    /// Label: drawn without the outline that light text otherwise gets (hasTextOutline).
    bool noOutline = false;
    Rect rect;
    Rect clip;
    TextureRef texture;
    /// Multiplier of the texel (1 = as authored).
    Color color;
    float fontSize = 0;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    uint32_t textOffset = 0;
    uint32_t textLength = 0;
    /// Box: scale of its corners (1 = the atlas's own size).
    float borderScale = 1;
    /// The visible part: rect clipped (for labels with a zero-size rect, the clip itself).
    Rect visible() const;
};

class DrawList {
public:
    /// Drops the commands, keeping the capacity.
    void clear() {
        m_commands.clear();
        m_text.clear();
    }
    /// Appends a command; a label's text is copied into the arena.
    void add(const DrawCommand& c, std::string_view text = {});
    const std::vector<DrawCommand>& commands() const { return m_commands; }
    std::string_view text(const DrawCommand& c) const {
        return std::string_view(m_text.data() + c.textOffset, c.textLength);
    }
    size_t size() const { return m_commands.size(); }

private:
    std::vector<DrawCommand> m_commands;
    std::vector<char> m_text;
};

} // namespace engine
