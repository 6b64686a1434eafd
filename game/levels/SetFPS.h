// Sets the application's target frame rate at the first frame.
#pragma once
#include <cstdint>

#include "engine/core/Component.h"

namespace game {

class SetFPS : public engine::Component {
public:
    /// Frames per second; 0 or less means the platform default.
    int32_t fpsTarget = 0;

    void start() override;
    void visit(engine::FieldVisitor& v) override;
};

} // namespace game
