// The menu scene's controller: panels, sound switch, coin total, links, quit and the level buttons.
// Its two statics carry the chosen level and the sound-off flag into every run.
#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class UIText;
class World;
} // namespace engine

namespace game {

class mainmanu : public engine::Component {
public:
    engine::Ref<engine::Entity> main_panel;
    engine::Ref<engine::Entity> exit_panel;
    engine::Ref<engine::Entity> levels_panel;
    engine::Ref<engine::Entity> loading_panel;
    /// Switches sound on; shown while sound is off.
    engine::Ref<engine::Entity> soundonbtn;
    /// Switches sound off; shown while sound is on.
    engine::Ref<engine::Entity> soundoffbtn;
    /// True once the player has switched sound off; never stored, false at every application start.
    static inline bool forsound = false;
    /// Level last chosen (1 to 40); 0 until a level has been chosen. Survives scene loads.
    static inline int32_t levelno = 0;
    /// Shows the banked coin total.
    engine::Ref<engine::UIText> txt;
    /// Store-rating link, opened by RateUs.
    std::string rateUsLink;
    /// Privacy-policy link, opened by PrivacyPolicy.
    std::string privacyPolicyLink;

    void start() override;
    void update() override;
    void visit(engine::FieldVisitor& v) override;
    static void visitStatics(engine::FieldVisitor& v);
    static void declareOperations(engine::OperationList& l);

    /// Listener volume 0 while forsound is set, 1 otherwise.
    static void applySoundRule(engine::World& world);

    void maintoexit();
    void exittomain();
    void maintolevels();
    void levelstomain();
    void gamequit();
    void RateUs();
    void PrivacyPolicy();
    void soundoff();
    void soundon();

    // One macro call per level, in rows (the calls end without a semicolon).
    // clang-format off
#define LR_MAINMANU_LEVEL(N)                                                                                           \
    void level##N() { chooseLevel(N); }
    LR_MAINMANU_LEVEL(1) LR_MAINMANU_LEVEL(2) LR_MAINMANU_LEVEL(3) LR_MAINMANU_LEVEL(4) LR_MAINMANU_LEVEL(5)
    LR_MAINMANU_LEVEL(6) LR_MAINMANU_LEVEL(7) LR_MAINMANU_LEVEL(8) LR_MAINMANU_LEVEL(9) LR_MAINMANU_LEVEL(10)
    LR_MAINMANU_LEVEL(11) LR_MAINMANU_LEVEL(12) LR_MAINMANU_LEVEL(13) LR_MAINMANU_LEVEL(14) LR_MAINMANU_LEVEL(15)
    LR_MAINMANU_LEVEL(16) LR_MAINMANU_LEVEL(17) LR_MAINMANU_LEVEL(18) LR_MAINMANU_LEVEL(19) LR_MAINMANU_LEVEL(20)
    LR_MAINMANU_LEVEL(21) LR_MAINMANU_LEVEL(22) LR_MAINMANU_LEVEL(23) LR_MAINMANU_LEVEL(24) LR_MAINMANU_LEVEL(25)
    LR_MAINMANU_LEVEL(26) LR_MAINMANU_LEVEL(27) LR_MAINMANU_LEVEL(28) LR_MAINMANU_LEVEL(29) LR_MAINMANU_LEVEL(30)
    LR_MAINMANU_LEVEL(31) LR_MAINMANU_LEVEL(32) LR_MAINMANU_LEVEL(33) LR_MAINMANU_LEVEL(34) LR_MAINMANU_LEVEL(35)
    LR_MAINMANU_LEVEL(36) LR_MAINMANU_LEVEL(37) LR_MAINMANU_LEVEL(38) LR_MAINMANU_LEVEL(39) LR_MAINMANU_LEVEL(40)
#undef LR_MAINMANU_LEVEL

    /// The loading screen's routine: interstitial, 3 s of scaled time, then the run scene.
    engine::Routine loadlevel();

    // clang-format on
private:
    void chooseLevel(int32_t n);
    int32_t m_shownCoins = 0; // coin total last written to txt
    bool m_coinsShown = false;
};

} // namespace game
