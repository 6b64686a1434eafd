// Hit flash and stagger, driven by the chase camera's shake count.
#include "game/presentation/HitFeedback.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "engine/gui/UIImage.h"
#include "game/player/Controller.h"
#include "game/presentation/CameraFollow.h"

namespace game {

ENGINE_REGISTER_COMPONENT(HitFeedback);

void HitFeedback::visit(engine::FieldVisitor& v) {
    engine::field(v, "flash", flash);
    engine::field(v, "duration", duration);
    engine::field(v, "flashAlpha", flashAlpha);
    engine::field(v, "staggerDegrees", staggerDegrees);
}

void HitFeedback::start() {
    m_seenShakes = CameraFollow::shakeCount;
    if (engine::UIImage* img = flash.get()) img->color.a = 0;
}

float HitFeedback::strengthAt(float t) const {
    if (!(duration > 0) || t >= duration) return 0;
    const float u = 1.0f - std::max(0.0f, t) / duration;
    return u * u; // a sharp hit that eases out
}

void HitFeedback::lateUpdate() {
    if (CameraFollow::shakeCount != m_seenShakes) {
        m_seenShakes = CameraFollow::shakeCount;
        m_left = duration;
    }
    const float dt = world().time().deltaTime;
    const float strength = m_left > 0 ? strengthAt(duration - m_left) : 0.0f;
    if (dt > 0 && m_left > 0) m_left = std::max(0.0f, m_left - dt);
    if (engine::UIImage* img = flash.get()) img->color.a = flashAlpha * strength;

    // The body is posed by its clip every frame; the lean goes on top of that pose. When no
    // clip wrote the body since the last frame, the previous lean is taken off first.
    if (!m_body) {
        if (Controller* runner = Controller::instace.get())
            for (engine::Entity* child : runner->entity().children())
                if (child->name() == "Body") m_body = child;
    }
    engine::Entity* body = m_body.get();
    if (!body) return;
    glm::quat pose = body->transform().localRotation();
    if (m_leaning && pose == m_lean) pose = m_unleaned;
    if (strength <= 0) {
        if (m_leaning && body->transform().localRotation() == m_lean) body->transform().setLocalRotation(m_unleaned);
        m_leaning = false;
        return;
    }
    // A quick wobble: the lean swings once each way while it fades.
    const float t = duration - m_left;
    const float swing = std::cos(t / duration * 6.2831853f * 1.5f);
    const float angle = glm::radians(staggerDegrees) * strength * swing;
    m_unleaned = pose;
    m_lean = pose * glm::angleAxis(angle, glm::vec3(0, 0, 1));
    body->transform().setLocalRotation(m_lean);
    m_leaning = true;
}

} // namespace game
