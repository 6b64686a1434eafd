// Widget placement inside the parent rectangle.
#include "engine/gui/UIRect.h"

#include "engine/gui/UIRectUpright.h"

namespace engine {

// Registers both placement components and turns anchors, pivot, offset and size into the screen
// rectangle that screenRect() returns.
ENGINE_REGISTER_COMPONENT(UIRect);
ENGINE_REGISTER_COMPONENT(UIRectUpright);

void UIRect::layout(const Rect& parent, float scale) { layoutAs(parent, scale, anchorMin, anchorMax, pivot, position, size); }

void UIRect::layoutAs(const Rect& parent, float scale, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot,
                      glm::vec2 position, glm::vec2 size) {
    float ax0 = parent.x + anchorMin.x * parent.width, ax1 = parent.x + anchorMax.x * parent.width;
    float ay0 = parent.y + anchorMin.y * parent.height, ay1 = parent.y + anchorMax.y * parent.height;
    // Size adds to the anchor span: anchors 0 and 1 in a 400-pixel parent with size.x -20 at scale
    // 2 give w = 360. The parent's own width is already in pixels, so only size is scaled.
    float w = (ax1 - ax0) + size.x * scale;
    float h = (ay1 - ay0) + size.y * scale;
    float px = ax0 + (ax1 - ax0) * pivot.x + position.x * scale;
    float py = ay0 + (ay1 - ay0) * pivot.y + position.y * scale;
    m_screenRect = Rect{px - pivot.x * w, py - pivot.y * h, w, h};
}

} // namespace engine
