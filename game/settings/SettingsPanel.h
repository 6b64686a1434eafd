// The menu's settings panel: music and effects volume sliders, the reduced-motion and
// high-contrast switches, and a progress reset behind a confirmation. Every change is stored
// under its own key and applied at once.
#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class UISlider;
class UIText;
} // namespace engine

namespace game {

class SettingsPanel : public engine::Component {
public:
    /// The menu's main panel, hidden while the settings are open.
    engine::Ref<engine::Entity> main_panel;
    /// The settings panel itself.
    engine::Ref<engine::Entity> panel;
    /// The reset confirmation, shown over the panel.
    engine::Ref<engine::Entity> confirm_panel;
    engine::Ref<engine::UISlider> music_slider;
    engine::Ref<engine::UISlider> effects_slider;
    /// Labels of the two switches ("ON" / "OFF") and of the two volumes (the number).
    engine::Ref<engine::UIText> motion_text;
    engine::Ref<engine::UIText> contrast_text;
    engine::Ref<engine::UIText> music_text;
    engine::Ref<engine::UIText> effects_text;

    void visit(engine::FieldVisitor& v) override;
    static void declareOperations(engine::OperationList& l);

    void start() override;
    void update() override;

    void opensettings();
    void closesettings();
    void togglemotion();
    void togglecontrast();
    void askreset();
    void confirmreset();
    void cancelreset();

private:
    void showValues();
    void storeVolume(engine::UISlider* slider, int32_t& last, const char* key);
    int32_t m_music = 100;
    int32_t m_effects = 100;
};

} // namespace game
