// Pulses the transparency of its object's screen texture element.
#pragma once
#include "engine/core/Component.h"

namespace game {

class AlphaText : public engine::Component {
public:
    /// Radians per second.
    float speedFade = 0;
    /// Phase of the pulse, radians.
    float count = 0;

    void update() override;
    void visit(engine::FieldVisitor& v) override;
};

} // namespace game
