// The run scene's chase camera: start framing before the run, follow during it, and the short
// shake after an obstacle hit.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace game {

class CameraFollow : public engine::Component {
public:
    // The player being followed (its world position is read); set by the run director.
    engine::Ref<engine::Entity> target;
    // Pitch the camera turns toward, degrees.
    float angle = 15;
    // Offset along z from the target; negative is behind.
    float distance = -4;
    // Offset along y above the target.
    float height = 2.5f;
    // The camera position the follow computes and applies.
    glm::vec3 posCamera{0.0f, 0.0f, 0.0f};
    // The orientation the follow turns toward, degrees.
    glm::vec3 angleCam{0.0f, 0.0f, 0.0f};
    // A shake is running: the follow holds off.
    bool shake = false;

    static inline engine::Ref<CameraFollow> instace;
    // Shakes started so far (the hit feedback starts its flash on each new one).
    static inline uint32_t shakeCount = 0;

    void visit(engine::FieldVisitor& v) override;
    static void visitStatics(engine::FieldVisitor& v);
    static void declareOperations(engine::OperationList& l);

    void start() override;
    void lateUpdate() override;

    // Puts the camera at the start framing (run reset).
    void Reset();
    // Sets shake and starts the shake routine.
    void ActiveShake();
    // The stepped shake routine: about 0.2 s of jitter, then back to the follow's x.
    engine::Routine ShakeCamera();
};

} // namespace game
