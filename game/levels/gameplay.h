// The run scene's level frame: level number and lives texts, level content, the fail sequence and
// the handlers of the pause, fail and complete panels.
#pragma once
#include <array>
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class UIText;
class ScreenText;
} // namespace engine

namespace game {

class gameplay : public engine::Component {
public:
    static constexpr int32_t kLevelCount = 40;

    /// Scene content of level 1..40 (element 0 is `level1`); the current level's is activated.
    std::array<engine::Ref<engine::Entity>, kLevelCount> levelContent;
    engine::Ref<engine::Entity> pause_panel;
    engine::Ref<engine::UIText> levelno_txt;
    engine::Ref<engine::UIText> life_count_txt;
    engine::Ref<engine::Entity> fail_panel;
    /// Deactivated when the lives run out (the HUD).
    engine::Ref<engine::Entity> m;
    /// Authored reference; nothing reads it.
    engine::Ref<engine::ScreenText> guText;

    void start() override;
    void update() override;
    void onDestroy() override;
    void visit(engine::FieldVisitor& v) override;
    static void declareOperations(engine::OperationList& l);

    /// Activates the current level's content.
    void Method();
    void pause();
    void resume();
    void nxtlevel();
    void restart();
    void gametomain();

    /// The fail sequence: 2 s of scaled time, then silence, freeze and the fail panel.
    engine::Routine loadfail();

private:
    void pauseKeys();
    bool m_loadfailStarted = false;
    int32_t m_shownLives = 0;
    bool m_livesShown = false;
};

} // namespace game
