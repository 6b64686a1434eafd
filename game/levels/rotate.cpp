// Per-frame spin: a fixed angle each frame (not scaled by time), so it also turns while paused.
#include "game/levels/rotate.h"

#include "engine/core/Entity.h"
#include "engine/core/Transform.h"

namespace game {

ENGINE_REGISTER_COMPONENT(rotate);

void rotate::visit(engine::FieldVisitor& v) {
    engine::field(v, "rotateSpeed", rotateSpeed);
    engine::field(v, "rotateX", rotateX);
    engine::field(v, "rotateY", rotateY);
    engine::field(v, "rotateZ", rotateZ);
}

void rotate::update() { rotateMethod(); }

void rotate::rotateMethod() {
    if (rotateX)
        transform().rotateLocal(glm::vec3(1, 0, 0), rotateSpeed);
    else if (rotateY)
        transform().rotateLocal(glm::vec3(0, 1, 0), rotateSpeed);
    else if (rotateZ)
        transform().rotateLocal(glm::vec3(0, 0, 1), rotateSpeed);
}

} // namespace game
