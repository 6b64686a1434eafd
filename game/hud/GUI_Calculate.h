// Screen-scaled rectangles and font sizes against a 2048 x 1024 reference screen (static only).
#pragma once
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace game {

class GUI_Calculate : public engine::Component {
public:
    // gx = W / 2048, gy = H / 1024 of the current screen; _position (px, py), _size (sx, sy).
    static engine::Rect RectWithScreen_Width(glm::vec2 _position, glm::vec2 _size);
    static engine::Rect RectWithScreen_Height(glm::vec2 _position, glm::vec2 _size);
    static engine::Rect RectWithScrren_WidthAndHeight_SizeMix(glm::vec2 _position, glm::vec2 _size);
    static engine::Rect RectWithScrren_WidthAndHeight_SizeWidth(glm::vec2 _position, glm::vec2 _size);
    static engine::Rect RectWithScrren_WidthAndHeight_Sizeheight(glm::vec2 _position, glm::vec2 _size);
    // (gx, gy).
    static glm::vec2 Factor();
    // (gx * 10 truncated) * _fontSize, at least 1.
    static int32_t FontSize(int32_t _fontSize);
};

} // namespace game
