// Removes a short-lived effect object a set time after its first frame.
#pragma once
#include "engine/core/Component.h"

namespace game {

class DestroyEffect : public engine::Component {
public:
    // Seconds until the entity is destroyed.
    float time = 0;

    void start() override;
    void visit(engine::FieldVisitor& v) override;
};

} // namespace game
