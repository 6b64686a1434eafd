// Slope angle of a swipe, in degrees.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace game {

class CalculateAngle : public engine::Component {
public:
    // Slope angle in degrees (-90..90) of the line from form to to (x and y only). A vertical
    // line gives +90 or -90 and two equal points 0, never a division by zero.
    static float GetAngle(const glm::vec3& form, const glm::vec3& to);
    // radius * 180 / pi.
    static float RadToDegree(float radius);
};

} // namespace game
