// The in-run HUD: distance and coin texts, score frames, power-up indicators and the pause and
// game-over buttons, all screen elements re-laid out every frame for the current screen.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "game/items/Item.h"

namespace engine {
class ScreenText;
class ScreenTexture;
} // namespace engine

namespace game {

class CalOnGUI;
class timer;

class GUIManager : public engine::Component {
public:
    // What a HUD button does and when it shows.
    enum class ButtonType : int32_t { pause = 0, resume = 1, exit = 2, restart = 3, sumRestart = 4, sumExit = 5 };

    // Layout of one score text, in 2048 x 1024 reference units.
    struct RectGroup {
        // "Distance" or "Coin"; any other name leaves the text as authored.
        std::string name;
        float x = 0, y = 0;
        // sizeX also sets the font size.
        float sizeX = 0, sizeY = 0;
        void visit(engine::FieldVisitor& v);
    };

    // One power-up indicator, in 2048 x 1536 reference units.
    struct GroupGUITexture {
        std::string name;
        Item::TypeItem itemType = Item::TypeItem::Null;
        engine::Ref<engine::ScreenTexture> guiTexture;
        engine::Ref<engine::ScreenText> guiText;
        engine::Color colorText{1, 1, 1, 1};
        float x = 0, y = 0;
        float sizeX = 0, sizeY = 0;
        void visit(engine::FieldVisitor& v);
    };

    // One static score frame, in 2048 x 1536 reference units.
    struct GroupGUIScore {
        std::string name;
        engine::Ref<engine::ScreenTexture> guiTexture;
        float x = 0, y = 0, sizeX = 0, sizeY = 0;
        void visit(engine::FieldVisitor& v);
    };

    // One image button, in 2048 x 1536 reference units; its texture's enabled flag is its visibility.
    struct GroupGUIButton {
        std::string name;
        ButtonType buttonType = ButtonType::pause;
        engine::Ref<engine::ScreenTexture> guiTexture;
        engine::TextureRef buttonNormal;
        engine::TextureRef buttonActive;
        float x = 0, y = 0, sizeX = 0, sizeY = 0;
        void visit(engine::FieldVisitor& v);
    };

    // In the editor preview, show every element (true) or hide them (false).
    bool isPreview = false;
    // Score texts; entry i is laid out by positionSet[i].
    std::vector<engine::Ref<engine::ScreenText>> guiText;
    std::vector<RectGroup> positionSet;
    std::vector<GroupGUITexture> itemStateSet;
    std::vector<GroupGUIButton> menuButtonSet;
    std::vector<GroupGUIScore> scoreSet;
    // The rectangle scaler, made on the first frame (or by the editor preview).
    std::shared_ptr<CalOnGUI> calOnGUI;
    // The editor preview has made its own calOnGUI.
    bool createGUI = false;
    // The level timer, switched by the game-over rule.
    engine::Ref<timer> t;
    // Deactivated by the game-over rule.
    engine::Ref<engine::Entity> start1;
    // The game-over summary (title, tries left, distance and coins), shown while the runner is dead.
    engine::Ref<engine::Entity> crashPanel;

    static inline engine::Ref<GUIManager> instance;

    void visit(engine::FieldVisitor& v) override;
    static void visitStatics(engine::FieldVisitor& v);
    static void declareOperations(engine::OperationList& l);

    void start() override;
    void update() override;

    // Lays out indicator i in its own slot and writes its seconds.
    void ShowGUI(int32_t i, float time);
    // Lays out indicator i in the place of slot (an index into itemStateSet).
    void ShowGUI(int32_t i, float time, int32_t slot);
    // Lays out score frame i.
    void ShowGUIScore(int32_t i);
    // Lays out button i.
    void ShowGUIButton(int32_t i);
    // Shows or hides button i by its visibility rule.
    void CheckTypeButtonActive(int32_t i);
    // Performs button i's action when it is shown.
    void CheckTypeButtonAction(int32_t i);
    // Hides every button and every indicator's icon and text (run reset).
    void Reset();
    // Restarts the run (a scene control).
    void ree();

    // The last whole number written into a HUD text: while the number and the text are as they
    // were, it is neither formatted nor copied again.
    struct ShownNumber {
        uint64_t wholeBits = ~uint64_t(0); // a NaN no number rounds to
        std::string_view suffix;
        uint8_t length = 0;
        char written[64] = {};
    };

private:
    void updatePlaying();
    void updatePreview();

    std::vector<ShownNumber> m_shownScores; // by guiText index
    std::vector<ShownNumber> m_shownBadges; // by itemStateSet index
};

ENGINE_ENUM_NAMES(GUIManager::ButtonType, "pause", "resume", "exit", "restart", "sumRestart", "sumExit")

} // namespace game
