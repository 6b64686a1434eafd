// Chase-camera framing by screen shape. Runs in update, before the follow's late update reads
// the offset, and writes only when the shape changes, so at the authored shape nothing is touched.
#include "game/presentation/CameraFraming.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "engine/gui/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Sky.h"
#include "game/presentation/CameraFollow.h"

namespace game {

ENGINE_REGISTER_COMPONENT(CameraFraming);

void CameraFraming::visit(engine::FieldVisitor& v) {
    engine::field(v, "keepAspect", keepAspect);
    engine::field(v, "uprightAspect", uprightAspect);
    engine::field(v, "uprightFieldOfView", uprightFieldOfView);
    engine::field(v, "streetHalfWidth", streetHalfWidth);
    engine::field(v, "obstacleHeight", obstacleHeight);
}

CameraFraming::Framing CameraFraming::framingFor(float aspect, const Framing& authored, const CameraFraming& rules) {
    Framing f = authored;
    f.extraDistance = 0;
    if (!(aspect > 0) || aspect >= rules.keepAspect) return f;
    const double span = std::max(1e-3, double(rules.keepAspect) - double(rules.uprightAspect));
    const double t = std::clamp((double(rules.keepAspect) - aspect) / span, 0.0, 1.0);
    f.fieldOfView = float(authored.fieldOfView + (rules.uprightFieldOfView - authored.fieldOfView) * t);

    // Depth along the view of the runner's ground point, per unit of offset scale, and the drop
    // of an obstacle's top toward the camera.
    const double pitch = glm::radians(double(authored.angle));
    const double back = -double(authored.distance), up = double(authored.height);
    const double depthPerScale = up * std::sin(pitch) + back * std::cos(pitch);
    if (depthPerScale <= 1e-3) return f;
    const double topLift = double(rules.obstacleHeight) * std::sin(pitch);
    // Half the width seen at an obstacle's top beside the runner: what the authored framing shows
    // at its own shape, growing to the whole street on an upright screen.
    const double tanH0 = std::tan(glm::radians(double(authored.fieldOfView)) / 2) * rules.keepAspect;
    const double shown = (depthPerScale - topLift) * tanH0;
    const double wanted = shown + (double(rules.streetHalfWidth) - shown) * t;
    const double tanH = std::tan(glm::radians(double(f.fieldOfView)) / 2) * aspect;
    const double scale = std::max(1.0, (wanted / tanH + topLift) / depthPerScale);
    f.distance = float(authored.distance * scale);
    f.height = float(authored.height * scale);
    f.extraDistance = float((scale - 1) * std::hypot(back, up));
    return f;
}

void CameraFraming::start() {
    const engine::Camera* cam = entity().getComponent<engine::Camera>();
    const CameraFollow* follow = entity().getComponent<CameraFollow>();
    if (cam) {
        m_authored.fieldOfView = cam->fieldOfView;
        m_fogStart = cam->fogStart;
        m_fogEnd = cam->fogEnd;
        m_farClip = cam->farClip;
    }
    if (follow) {
        m_authored.distance = follow->distance;
        m_authored.height = follow->height;
        m_authored.angle = follow->angle;
    }
    apply();
}

void CameraFraming::update() { apply(); }

void CameraFraming::apply() {
    const engine::Screen s = engine::screenOf(world());
    const float aspect = s.height > 0 ? float(s.width) / float(s.height) : 0;
    // Level scenery may bring its own sky (and fog) later in the run.
    const auto& skies = world().componentsOf(engine::componentTypeOf<engine::Sky>());
    if (aspect == m_appliedAspect && skies.size() == m_skyCount) return;
    m_appliedAspect = aspect;
    m_skyCount = skies.size();
    const Framing f = framingFor(aspect, m_authored, *this);
    const bool changed = f.extraDistance != 0 || f.fieldOfView != m_authored.fieldOfView;
    // At the authored shape a framing never changed is left exactly as the scene gave it.
    if (!changed && !m_changed) return;
    m_changed = changed;

    std::erase_if(m_skies, [](const SkyFog& k) { return !k.sky.get(); });
    for (engine::Component* c : skies) {
        if (!c || c->isDestroyed()) continue;
        auto* sky = static_cast<engine::Sky*>(c);
        auto it = std::find_if(m_skies.begin(), m_skies.end(), [&](const SkyFog& k) { return k.sky.get() == sky; });
        if (it == m_skies.end()) it = m_skies.insert(m_skies.end(), {engine::Ref<engine::Sky>(sky), sky->fogStart, sky->fogEnd});
        // A sky without a fog range of its own leaves the camera's.
        if (it->fogEnd > it->fogStart) {
            sky->fogStart = it->fogStart + f.extraDistance;
            sky->fogEnd = it->fogEnd + f.extraDistance;
        }
    }
    if (engine::Camera* cam = entity().getComponent<engine::Camera>()) {
        cam->fieldOfView = f.fieldOfView;
        cam->fogStart = m_fogStart + f.extraDistance;
        cam->fogEnd = m_fogEnd + f.extraDistance;
        cam->farClip = m_farClip + f.extraDistance;
    }
    if (CameraFollow* follow = entity().getComponent<CameraFollow>()) {
        follow->distance = f.distance;
        follow->height = f.height;
        follow->angle = f.angle;
    }
}

} // namespace game
