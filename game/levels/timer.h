// The level countdown: per-level texture and time limit, the time slider, and the level end.
#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class UISlider;
}

namespace game {

class CameraFollow;
class GUIManager;

class timer : public engine::Component {
public:
    /// Material whose main texture is switched per level.
    engine::MaterialRef mat;
    engine::TextureRef texture1;
    engine::TextureRef texture2;
    engine::TextureRef texture3;
    /// Seconds of scaled time left; goes below 0 at expiry.
    float timeremaining = 0;

    // Time limits of the forty levels, seconds.
    static constexpr float timemax1 = 60, timemax2 = 70, timemax3 = 75, timemax4 = 80, timemax5 = 85, timemax6 = 90,
                           timemax7 = 95, timemax8 = 100, timemax9 = 105, timemax10 = 110, timemax11 = 115,
                           timemax12 = 120, timemax13 = 125, timemax14 = 130, timemax15 = 135, timemax16 = 140,
                           timemax17 = 145, timemax18 = 150, timemax19 = 155, timemax20 = 160, timemax21 = 165,
                           timemax22 = 170, timemax23 = 175, timemax24 = 180, timemax25 = 185, timemax26 = 190,
                           timemax27 = 195, timemax28 = 200, timemax29 = 200, timemax30 = 200, timemax31 = 200,
                           timemax32 = 200, timemax33 = 200, timemax34 = 200, timemax35 = 200, timemax36 = 200,
                           timemax37 = 200, timemax38 = 200, timemax39 = 200, timemax40 = 200;

    /// Shows the fraction of time left.
    engine::Ref<engine::UISlider> slider;
    /// The level-complete panel, inactive until the level is completed.
    engine::Ref<engine::Entity> cmplt_panel;
    /// The chase camera, stopped at expiry.
    engine::Ref<CameraFollow> f;
    /// The in-run HUD, stopped at expiry.
    engine::Ref<GUIManager> m;

    void start() override;
    void update() override;
    void visit(engine::FieldVisitor& v) override;

    /// Time limit of level 1..40 in seconds; 0 for any other number.
    static float timeLimit(int32_t level);
    /// Which of texture1..texture3 level 1..40 shows (1, 2 or 3); 0 for any other number.
    static int32_t textureNumber(int32_t level);

    /// Completes the level one scaled second after expiry.
    engine::Routine loadend();

    // One macro call per level, in rows (the calls end without a semicolon).
    // clang-format off
#define LR_TIMER_SLIDER(N)                                                                                             \
    float calculateslidervalue##N() const { return timeremaining / timemax##N; }
    LR_TIMER_SLIDER(1) LR_TIMER_SLIDER(2) LR_TIMER_SLIDER(3) LR_TIMER_SLIDER(4) LR_TIMER_SLIDER(5)
    LR_TIMER_SLIDER(6) LR_TIMER_SLIDER(7) LR_TIMER_SLIDER(8) LR_TIMER_SLIDER(9) LR_TIMER_SLIDER(10)
    LR_TIMER_SLIDER(11) LR_TIMER_SLIDER(12) LR_TIMER_SLIDER(13) LR_TIMER_SLIDER(14) LR_TIMER_SLIDER(15)
    LR_TIMER_SLIDER(16) LR_TIMER_SLIDER(17) LR_TIMER_SLIDER(18) LR_TIMER_SLIDER(19) LR_TIMER_SLIDER(20)
    LR_TIMER_SLIDER(21) LR_TIMER_SLIDER(22) LR_TIMER_SLIDER(23) LR_TIMER_SLIDER(24) LR_TIMER_SLIDER(25)
    LR_TIMER_SLIDER(26) LR_TIMER_SLIDER(27) LR_TIMER_SLIDER(28) LR_TIMER_SLIDER(29) LR_TIMER_SLIDER(30)
    LR_TIMER_SLIDER(31) LR_TIMER_SLIDER(32) LR_TIMER_SLIDER(33) LR_TIMER_SLIDER(34) LR_TIMER_SLIDER(35)
    LR_TIMER_SLIDER(36) LR_TIMER_SLIDER(37) LR_TIMER_SLIDER(38) LR_TIMER_SLIDER(39) LR_TIMER_SLIDER(40)
#undef LR_TIMER_SLIDER

private:
    bool m_loadendStarted = false;
    // clang-format on
};

} // namespace game
