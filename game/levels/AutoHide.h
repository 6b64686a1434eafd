// Hides its scene object a while after it was shown: the run's "swipe to run" hint goes away once
// the player is under way, and comes back with the object when something shows it again.
#pragma once
#include "engine/core/Component.h"

namespace game {

class AutoHide : public engine::Component {
public:
    /// Seconds of scaled time the object stays shown.
    float delay = 9;

    void onEnable() override;
    void onDisable() override;
    void visit(engine::FieldVisitor& v) override;
};

} // namespace game
