// Chase camera. The follow runs in the late-update phase so it sees where the runner moved this
// frame; a running shake owns the camera's position until it ends.
#include "game/presentation/CameraFollow.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/run/GameAttribute.h"
#include "game/settings/PlayerSettings.h"
#include "game/track/PatternSystem.h"

namespace game {

namespace {

// Linear interpolation with the factor clamped to [0, 1]; a factor of 1 lands exactly on b.
float lerp(float a, float b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    if (t >= 1.0f) return b;
    return a + (b - a) * t;
}

glm::vec3 lerp(const glm::vec3& a, const glm::vec3& b, float t) {
    return {lerp(a.x, b.x, t), lerp(a.y, b.y, t), lerp(a.z, b.z, t)};
}

} // namespace

void CameraFollow::visit(engine::FieldVisitor& v) {
    engine::field(v, "target", target);
    engine::field(v, "angle", angle);
    engine::field(v, "distance", distance);
    engine::field(v, "height", height);
    engine::field(v, "posCamera", posCamera);
    engine::field(v, "angleCam", angleCam);
    engine::field(v, "shake", shake);
}

void CameraFollow::visitStatics(engine::FieldVisitor& v) { engine::field(v, "instace", instace); }

void CameraFollow::declareOperations(engine::OperationList& l) {
    l.add<&CameraFollow::Reset>("Reset");
    l.add<&CameraFollow::ActiveShake>("ActiveShake");
}

void CameraFollow::start() { instace = this; }

void CameraFollow::lateUpdate() {
    if (!target) return;
    const glm::vec3 tp = target->transform().position();
    const float dt = world().time().deltaTime;
    engine::Transform& tr = transform();

    if (tp.z >= 0) {
        if (shake) return;
        const GameAttribute* run = GameAttribute::gameAttribute.get();
        const float speed = run ? run->speed : 0.0f;
        posCamera.x = lerp(posCamera.x, tp.x, 5 * dt);
        posCamera.y = lerp(posCamera.y, tp.y + height, 5 * dt);
        // The run speed is the factor: at 1 or more the camera sits exactly distance behind.
        posCamera.z = lerp(posCamera.z, tp.z + distance, speed);
        tr.setPosition(posCamera);

        const glm::vec3 euler = tr.eulerAngles();
        angleCam.x = angle;
        angleCam.y = lerp(angleCam.y, 0.0f, dt);
        angleCam.z = euler.z;
        tr.setEulerAngles(lerp(euler, angleCam, dt));
        return;
    }

    // Start framing, once the track is there to look at.
    const PatternSystem* track = PatternSystem::instance.get();
    if (!track || !track->loadingComplete) return;
    posCamera.x = lerp(posCamera.x, 0.0f, 5 * dt);
    posCamera.y = lerp(posCamera.y, height, 5 * dt);
    posCamera.z = distance;
    tr.setPosition(posCamera);
    const glm::vec3 euler = tr.eulerAngles();
    angleCam = {angle, euler.y, euler.z};
    tr.setEulerAngles(angleCam);
}

void CameraFollow::Reset() {
    shake = false;
    engine::Transform& tr = transform();
    posCamera = {0.0f, height, distance};
    tr.setPosition(posCamera);
    const glm::vec3 euler = tr.eulerAngles();
    angleCam = {angle, euler.y, euler.z};
    tr.setEulerAngles(angleCam);
}

void CameraFollow::ActiveShake() {
    // Reduced motion: the camera keeps following and never jitters, and no hit flash shows.
    if (PlayerSettings::read(world()).reducedMotion) return;
    ++shakeCount;
    shake = true;
    startRoutine("ShakeCamera", ShakeCamera());
}

engine::Routine CameraFollow::ShakeCamera() {
    float counter = 0;
    glm::vec3 work{0.0f, 0.0f, 0.0f};
    engine::World& w = world();
    while (counter <= 0.2f) {
        const float step = w.time().smoothDeltaTime;
        counter += step;
        // A frozen screen (time scale 0) gets no new jitter and draws nothing from the shared
        // generator; the shake resumes where it was once time runs again.
        if (step > 0 && target) {
            const glm::vec3 tp = target->transform().position();
            work.x = transform().position().x + w.random().range(-0.05f, 0.05f);
            work.y = tp.y + height + w.random().range(-0.05f, 0.05f);
            work.z = tp.z + distance;
            transform().setPosition(work);
        }
        co_await engine::nextFrame();
    }
    // Back to the follow's x from before the shake, level with the target.
    if (target) {
        const glm::vec3 tp = target->transform().position();
        posCamera.y = tp.y + height;
        posCamera.z = tp.z + distance;
        transform().setPosition(posCamera);
    }
    const glm::vec3 euler = transform().eulerAngles();
    angleCam = {angle, euler.y, euler.z};
    transform().setEulerAngles(angleCam);
    shake = false;
}

ENGINE_REGISTER_COMPONENT(CameraFollow);

} // namespace game
