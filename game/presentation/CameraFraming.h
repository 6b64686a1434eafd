// The chase camera's framing for the screen's shape. At the scene's own shape (16:9 landscape)
// and wider, the camera keeps the framing its authors gave it. On a narrower screen, above all a
// phone held upright, the vertical view widens (up to uprightFieldOfView) and the follow's offset
// (height and distance behind) grows by one factor, the pitch kept, until the whole width of the
// street at the runner fits the screen; the fog and the far clip move out by the extra distance,
// so the street ahead shows as far past the runner as it does in landscape. The follow rule
// itself is untouched: this only writes the authored offset it follows with.
#pragma once
#include <cstddef>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Camera;
class Sky;
} // namespace engine

namespace game {

class CameraFollow;

class CameraFraming : public engine::Component {
public:
    /// Width over height at and above which the authored framing is kept as it is.
    float keepAspect = 16.0f / 9.0f;
    /// Width over height at and below which the vertical view is uprightFieldOfView and the
    /// whole street's width shows at the runner (a square screen or narrower).
    float uprightAspect = 1;
    /// Vertical field of view on an upright screen, degrees.
    float uprightFieldOfView = 70;
    /// Half the street's width, from the camera's line to the far edge of an outer lane's
    /// obstacle when the runner is in the other outer lane, world units; kept on screen at the
    /// runner.
    float streetHalfWidth = 4.4f;
    /// Height of the tallest obstacle, world units: its top corners stay on screen too.
    float obstacleHeight = 3;

    /// The framing for a screen of that width over height, from the authored one.
    struct Framing {
        float fieldOfView, distance, height, angle;
        /// How much farther the camera sits from the runner than authored, world units.
        float extraDistance;
    };
    static Framing framingFor(float aspect, const Framing& authored, const CameraFraming& rules);

    void start() override;
    void update() override;
    void visit(engine::FieldVisitor& v) override;

private:
    struct SkyFog {
        engine::Ref<engine::Sky> sky;
        float fogStart, fogEnd;
    };
    void apply();

    Framing m_authored{};
    float m_fogStart = 0, m_fogEnd = 0, m_farClip = 0;
    std::vector<SkyFog> m_skies;
    float m_appliedAspect = -1;
    size_t m_skyCount = 0;
    bool m_changed = false;
};

} // namespace game
