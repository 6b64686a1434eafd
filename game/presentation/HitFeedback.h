// A hit is felt: on every obstacle contact (each start of the chase camera's shake) a red
// vignette flashes over the screen and the runner's body staggers, both fading out quickly.
#pragma once
#include <cstdint>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class UIImage;
}

namespace game {

class HitFeedback : public engine::Component {
public:
    /// The vignette over the whole screen; its alpha is driven here (0 when no hit is showing).
    engine::Ref<engine::UIImage> flash;
    /// Seconds of scaled time the flash and the stagger take to fade out.
    float duration = 0.35f;
    /// Vignette alpha at the moment of the hit.
    float flashAlpha = 0.6f;
    /// Sideways lean of the runner's body at the moment of the hit, degrees.
    float staggerDegrees = 16;

    void start() override;
    void lateUpdate() override;
    void visit(engine::FieldVisitor& v) override;

    /// Strength 1..0 of the hit feedback, seconds after the hit (0 from duration on).
    float strengthAt(float secondsSinceHit) const;

private:
    uint32_t m_seenShakes = 0;
    float m_left = 0;
    engine::Ref<engine::Entity> m_body;
    glm::quat m_lean{1, 0, 0, 0};
    glm::quat m_unleaned{1, 0, 0, 0};
    bool m_leaning = false;
};

} // namespace game
