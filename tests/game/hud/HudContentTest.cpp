// The authored run-scene HUD: every button type is there, each fits on screen, and no two buttons
// that can be shown together overlap on the screens the game meets (one release must never act
// twice).
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/content/ContentLoader.h"
#include "engine/core/Assets.h"
#include "engine/core/World.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/Screen.h"
#include "engine/gui/ScreenText.h"
#include "engine/gui/ScreenTexture.h"
#include "engine/gui/UIButton.h"
#include "engine/gui/UIRect.h"
#include "game/hud/CalOnGUI.h"
#include "game/hud/GUIManager.h"
#include "game/items/ItemKinds.h"
#include "game/levels/timer.h"

using engine::Rect;
using game::GUIManager;
using Button = GUIManager::ButtonType;

namespace {

class HudContent : public ::testing::Test {
protected:
    void SetUp() override {
        world.setService<engine::Screen>(&screen);
        loader.loadAll(world);
        roots = loader.stageScene(world, "gameplay");
        for (engine::Entity* r : roots)
            if (GUIManager* g = r->getComponentInChildren<GUIManager>(true)) hud = g;
        ASSERT_NE(hud, nullptr);
        hud->calOnGUI = std::make_shared<game::CalOnGUI>();
    }
    void TearDown() override { world.discardStaged(roots); }

    engine::Screen screen;
    engine::World world;
    engine::ContentLoader loader{LR_SOURCE_DIR "/content"};
    std::vector<engine::Entity*> roots;
    GUIManager* hud = nullptr;
};

bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// pause shows only while the run is not paused; resume, exit and restart only while it is.
bool canShowTogether(Button a, Button b) {
    auto pauseScreen = [](Button t) { return t == Button::resume || t == Button::exit || t == Button::restart; };
    return !((a == Button::pause && pauseScreen(b)) || (b == Button::pause && pauseScreen(a)));
}

// The run's pause control is the canvas pause button and its panel; the HUD authors the game-over
// summary's buttons (the unit tests cover every button type on fixtures).
TEST_F(HudContent, SummaryButtonsAreAuthoredWithTheirImages) {
    std::set<Button> types;
    for (const auto& b : hud->menuButtonSet) {
        SCOPED_TRACE(b.name);
        types.insert(b.buttonType);
        EXPECT_TRUE(b.guiTexture);
        EXPECT_TRUE(b.buttonNormal);
        EXPECT_TRUE(b.buttonActive);
    }
    EXPECT_TRUE(types.count(Button::sumRestart)) << "its rule stops the level timer while the runner is dead";
    EXPECT_TRUE(types.count(Button::sumExit));
    EXPECT_FALSE(types.count(Button::pause)) << "one pause control on screen: the canvas one";
    EXPECT_TRUE(hud->t) << "the summary restart stops the level timer";
    EXPECT_TRUE(hud->start1);
    EXPECT_EQ(hud->guiText.size(), hud->positionSet.size());
    for (const auto& g : hud->itemStateSet) {
        SCOPED_TRACE(g.name);
        EXPECT_TRUE(g.guiTexture);
        EXPECT_TRUE(g.guiText);
    }
}

// Each power-up of the item table has its badge in the HUD, showing the table's icon, which is
// an authored texture; the HUD shows badges of power-ups only.
TEST_F(HudContent, EveryPowerUpHasItsBadgeWithItsIcon) {
    std::set<game::Item::TypeItem> badges;
    for (const auto& g : hud->itemStateSet) {
        SCOPED_TRACE(g.name);
        const game::ItemKind& kind = game::itemKind(g.itemType);
        EXPECT_EQ(kind.role, game::ItemRole::PowerUp);
        EXPECT_TRUE(badges.insert(g.itemType).second) << "one badge a power-up";
        const engine::ScreenTexture* icon = g.guiTexture.get();
        ASSERT_TRUE(icon && kind.hudIcon);
        EXPECT_EQ(world.assets().name(icon->texture.id), kind.hudIcon);
    }
    for (const game::ItemKind& kind : game::item_kinds::kRows) {
        if (kind.role != game::ItemRole::PowerUp) continue;
        EXPECT_TRUE(badges.count(kind.type)) << "no badge for " << int(kind.type);
        EXPECT_NE(world.assets().find(engine::AssetKind::Texture, kind.hudIcon), 0u) << kind.hudIcon;
        EXPECT_TRUE(kind.timer) << "a power-up runs on a timer of the runner";
    }
}

TEST_F(HudContent, ButtonsShownTogetherNeverOverlapAndStayOnScreen) {
    const engine::Screen screens[] = {{1280, 720}, {2048, 1536}, {1024, 768}, {1920, 1080}, {2400, 1080}, {2960, 1440}};
    for (const engine::Screen& s : screens) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        screen = s;
        std::vector<Rect> rects;
        for (size_t i = 0; i < hud->menuButtonSet.size(); ++i) {
            hud->ShowGUIButton(int32_t(i));
            const Rect r = hud->menuButtonSet[i].guiTexture->screenRect();
            EXPECT_GE(r.x, 0);
            EXPECT_GE(r.y, 0);
            EXPECT_LE(r.x + r.width, float(s.width)) << hud->menuButtonSet[i].name;
            EXPECT_LE(r.y + r.height, float(s.height)) << hud->menuButtonSet[i].name;
            rects.push_back(r);
        }
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const auto& a = hud->menuButtonSet[i];
                const auto& b = hud->menuButtonSet[j];
                if (canShowTogether(a.buttonType, b.buttonType)) {
                    EXPECT_FALSE(overlap(rects[i], rects[j])) << a.name << " and " << b.name;
                }
            }
    }
}

TEST(HudContentLive, HudButtonsStayClearOfThePausePanelsButtons) {
    // The pause panel can be opened at any moment of a run, dead or alive, paused by the HUD or
    // not: none of its buttons may share a point with a HUD button.
    engine::Screen screen;
    engine::World world;
    world.setService<engine::Screen>(&screen);
    engine::GuiSystem gui(world);
    engine::ContentLoader loader{LR_SOURCE_DIR "/content"};
    loader.loadAll(world);
    world.setSceneSource(&loader);
    ASSERT_TRUE(world.loadSceneNow("gameplay"));
    world.step(1.0 / 60);
    GUIManager* hud = world.findComponent<GUIManager>();
    ASSERT_NE(hud, nullptr);
    engine::Entity* panel = world.findByName("PausePanel");
    ASSERT_NE(panel, nullptr);
    panel->setActive(true);

    const engine::Screen screens[] = {{1280, 720}, {2048, 1536}, {1024, 768}, {2400, 1080}, {2960, 1440}};
    for (const engine::Screen& s : screens) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        screen = s;
        world.step(1.0 / 60);
        std::vector<engine::UIButton*> canvasButtons;
        world.findComponents(canvasButtons);
        ASSERT_FALSE(canvasButtons.empty());
        for (size_t i = 0; i < hud->menuButtonSet.size(); ++i) {
            hud->ShowGUIButton(int32_t(i));
            const Rect h = hud->menuButtonSet[i].guiTexture->screenRect();
            for (engine::UIButton* b : canvasButtons) {
                if (!b->isRunning()) continue;
                const Rect c = b->entity().getComponent<engine::UIRect>()->screenRect();
                EXPECT_FALSE(overlap(h, c)) << hud->menuButtonSet[i].name << " and " << b->entity().name();
            }
        }
    }
    world.setTimeScale(1);
}

} // namespace
