// Draw list storage and rectangle helpers.
#include "engine/gui/DrawList.h"

#include <algorithm>

namespace engine {

// Computes clipped rectangles and stores commands with their text packed into one shared character
// array.
Rect intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    // Touching edges count as no overlap: x ranges 0-10 and 10-20 give x0 = x1 = 10, hence zero
    // size.
    if (x1 <= x0 || y1 <= y0) return Rect{x0, y0, 0, 0};
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

Rect DrawCommand::visible() const {
    if (kind == DrawKind::Label && rect.width == 0 && rect.height == 0) return clip;
    return intersect(rect, clip);
}

void DrawList::add(const DrawCommand& c, std::string_view text) {
    DrawCommand& out = m_commands.emplace_back(c);
    // Read before the insert, so the offset marks where this text begins.
    out.textOffset = uint32_t(m_text.size());
    out.textLength = uint32_t(text.size());
    m_text.insert(m_text.end(), text.begin(), text.end());
}

} // namespace engine
