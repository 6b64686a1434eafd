// Spins its object about one local axis by a fixed angle per frame (decoration).
#pragma once
#include "engine/core/Component.h"

namespace game {

class rotate : public engine::Component {
public:
    /// Degrees per frame.
    float rotateSpeed = 2;
    bool rotateX = false;
    bool rotateY = false;
    bool rotateZ = false;

    void update() override;
    void visit(engine::FieldVisitor& v) override;

    /// Turns about the first set axis in the order X, Y, Z.
    void rotateMethod();
};

} // namespace game
