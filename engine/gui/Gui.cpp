// Immediate GUI: turns relative rectangles into absolute, clipped draw commands.
#include "engine/gui/Gui.h"

#include "engine/core/Log.h"

namespace engine {

// Turns group-relative rectangles into absolute draw commands for one frame. beginFrame must come
// first, since it empties the list and sets the screen size. Each draw call then converts its
// rectangle through the innermost group, takes that group's clip and appends a command if some of
// it is visible. endFrame drops groups left open, and one shared flag limits imbalance reports to
// a single message for the object's lifetime.
Gui::Gui() = default;

Gui::~Gui() = default;

void Gui::beginFrame(float screenWidth, float screenHeight) {
    m_list.clear();
    m_groups.clear();
    m_screen = Rect{0, 0, screenWidth, screenHeight};
}

void Gui::endFrame() {
    if (!m_groups.empty() && !m_reportedUnbalanced) {
        logDiag("gui: beginGroup without endGroup in the GUI pass");
        m_reportedUnbalanced = true;
    }
    m_groups.clear();
}

Rect Gui::toAbsolute(const Rect& r) const {
    // Group origins are already absolute, so the innermost one alone is enough.
    if (m_groups.empty()) return r;
    const Group& g = m_groups.back();
    return Rect{r.x + g.originX, r.y + g.originY, r.width, r.height};
}

void Gui::addCommand(DrawCommand& c, std::string_view text) {
    c.clip = m_groups.empty() ? m_screen : m_groups.back().clip;
    // Nothing of it can show: keep the list short.
    if (isEmpty(c.visible())) return;
    m_list.add(c, text);
}

void Gui::drawTexture(const Rect& r, TextureRef texture) {
    if (!texture) return;
    DrawCommand c;
    c.kind = DrawKind::Texture;
    c.rect = toAbsolute(r);
    c.texture = texture;
    addCommand(c);
}

void Gui::box(const Rect& r) {
    DrawCommand c;
    c.kind = DrawKind::Box;
    c.rect = toAbsolute(r);
    addCommand(c);
}

void Gui::label(const Rect& r, std::string_view text) { label(r, text, m_style); }

void Gui::label(const Rect& r, std::string_view text, const GuiStyle& style) {
    if (text.empty()) return;
    DrawCommand c;
    c.kind = DrawKind::Label;
    c.rect = toAbsolute(r);
    c.color = style.color;
    c.fontSize = style.fontSize;
    c.alignment = style.alignment;
    addCommand(c, text);
}

void Gui::beginGroup(const Rect& r) {
    Rect abs = toAbsolute(r);
    Rect outer = m_groups.empty() ? m_screen : m_groups.back().clip;
    // The origin stays unclipped while the clip shrinks: a 100-wide group at x = -20 on the screen
    // gets originX -20 but clip.x 0, so a child at x = 30 lands at 10.
    m_groups.push_back(Group{abs.x, abs.y, intersect(abs, outer)});
}

void Gui::endGroup() {
    if (m_groups.empty()) {
        if (!m_reportedUnbalanced) logDiag("gui: endGroup without beginGroup");
        m_reportedUnbalanced = true;
        return;
    }
    m_groups.pop_back();
}

} // namespace engine
