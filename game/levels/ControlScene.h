// Tap-to-continue: the first key or touch plays a click and loads the next scene half a second later.
#pragma once
#include <string>

#include "engine/core/Component.h"

namespace game {

class ControlScene : public engine::Component {
public:
    engine::SoundRef sfxButton;
    /// Set once the first key or touch has been handled.
    bool oneshotSfx = false;

    void update() override;
    void visit(engine::FieldVisitor& v) override;

    /// Loads the scene "GamePlay".
    void LoadScene();
};

} // namespace game
