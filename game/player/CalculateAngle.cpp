// Swipe angle helpers.
#include "game/player/CalculateAngle.h"

#include <cmath>

namespace game {

ENGINE_REGISTER_COMPONENT(CalculateAngle);

float CalculateAngle::RadToDegree(float radius) { return radius * 180.0f / 3.1415927f; }

float CalculateAngle::GetAngle(const glm::vec3& form, const glm::vec3& to) {
    const float dx = to.x - form.x;
    const float dy = to.y - form.y;
    // A vertical line has no slope to divide by: report its direction as +-90 (0 for one point).
    if (dx == 0.0f) return dy > 0 ? 90.0f : (dy < 0 ? -90.0f : 0.0f);
    return RadToDegree(std::atan(dy / dx));
}

} // namespace game
