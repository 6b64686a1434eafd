// Every screen of the game at phone and desktop shapes: each panel's buttons lie inside the screen
// and no two buttons that can be tapped together overlap. A modal panel (a full-screen image that
// takes taps) hides what is under it, so only its own buttons count while it is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/content/ContentLoader.h"
#include "engine/core/World.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/Screen.h"
#include "engine/gui/ScreenTexture.h"
#include "engine/gui/UIButton.h"
#include "engine/gui/UIImage.h"
#include "engine/gui/UIRect.h"
#include "game/hud/GUIManager.h"
#include "game/run/GameAttribute.h"

namespace {

using engine::Rect;

struct Tappable {
    std::string name;
    Rect rect;
};

bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool isUnder(const engine::Entity& e, const engine::Entity& root) {
    for (const engine::Entity* p = &e; p; p = p->parent())
        if (p == &root) return true;
    return false;
}

class ScreenLayout : public ::testing::Test {
protected:
    void SetUp() override {
        world.setService<engine::Screen>(&screen);
        loader.loadAll(world);
        world.setSceneSource(&loader);
    }
    void TearDown() override { world.setTimeScale(1); }

    void enter(const char* scene) {
        ASSERT_TRUE(world.loadSceneNow(scene));
        world.step(1.0 / 60);
    }

    // The canvas buttons that can be tapped now: those of the topmost modal panel, or all.
    std::vector<Tappable> canvasButtons() {
        std::vector<engine::UIButton*> all;
        world.findComponents(all);
        const engine::Entity* modal = nullptr;
        std::vector<engine::UIImage*> images;
        world.findComponents(images);
        for (engine::UIImage* img : images) {
            const engine::Entity& e = img->entity();
            const engine::UIRect* r = e.getComponent<engine::UIRect>();
            if (!img->isRunning() || !img->raycastTarget || !r) continue;
            if (r->anchorMin == glm::vec2(0, 0) && r->anchorMax == glm::vec2(1, 1)) modal = &e; // later wins
        }
        std::vector<Tappable> out;
        for (engine::UIButton* b : all) {
            if (!b->isRunning()) continue;
            if (modal && !isUnder(b->entity(), *modal)) continue;
            out.push_back({b->entity().name(), b->entity().getComponent<engine::UIRect>()->screenRect()});
        }
        return out;
    }

    void check(const std::vector<Tappable>& buttons, const std::string& what) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(buttons.empty());
        const float w = float(screen.width), h = float(screen.height);
        for (const Tappable& b : buttons) {
            EXPECT_TRUE(b.rect.x >= 0 && b.rect.y >= 0 && b.rect.x + b.rect.width <= w && b.rect.y + b.rect.height <= h)
                << b.name << " at " << b.rect.x << "," << b.rect.y << " size " << b.rect.width << "x" << b.rect.height;
            EXPECT_GT(b.rect.width, 0) << b.name;
            // A finger needs 48 dp; the reference screens (2048 wide) are drawn at two pixels a dp.
            if (w == 2048 && (h == 1536 || h == 1024))
                EXPECT_GE(std::min(b.rect.width, b.rect.height), 96.0f) << b.name << " is smaller than 48 dp";
        }
        for (size_t i = 0; i < buttons.size(); ++i)
            for (size_t j = i + 1; j < buttons.size(); ++j)
                EXPECT_FALSE(overlap(buttons[i].rect, buttons[j].rect))
                    << buttons[i].name << " and " << buttons[j].name;
    }

    // Shows a panel, lays it out and checks it.
    void checkPanel(const char* name) {
        engine::Entity* panel = world.findByName(name);
        ASSERT_NE(panel, nullptr) << name;
        panel->setActive(true);
        world.step(1.0 / 60);
        check(canvasButtons(), name);
        panel->setActive(false);
    }

    engine::Screen screen;
    engine::World world;
    engine::GuiSystem gui{world};
    engine::ContentLoader loader{LR_SOURCE_DIR "/content"};
};

const engine::Screen kScreens[] = {{1080, 2400}, {800, 600},   {2400, 1080}, {3200, 1440},
                                   {1280, 720},  {2048, 1536}, {2048, 1024}};

std::string sizeName(const engine::Screen& s) { return std::to_string(s.width) + " x " + std::to_string(s.height); }

TEST_F(ScreenLayout, MenuPanelsFitEveryShape) {
    enter("mainmanu");
    for (const engine::Screen& s : kScreens) {
        SCOPED_TRACE(sizeName(s));
        screen = s;
        world.step(1.0 / 60);
        check(canvasButtons(), "main menu");
        checkPanel("LevelsPanel");
        checkPanel("ExitPanel");
        checkPanel("SettingsPanel");
        checkPanel("ResetPanel");
    }
}

TEST_F(ScreenLayout, RunPanelsAndTheGameOverButtonsFitEveryShape) {
    enter("gameplay");
    game::GUIManager* hud = world.findComponent<game::GUIManager>();
    ASSERT_NE(hud, nullptr);
    for (const engine::Screen& s : kScreens) {
        SCOPED_TRACE(sizeName(s));
        screen = s;
        world.step(1.0 / 60);
        check(canvasButtons(), "run HUD");
        checkPanel("PausePanel");
        checkPanel("FailPanel");
        checkPanel("CompletePanel");

        // After a fatal hit: the summary's restart and menu buttons with the canvas buttons.
        std::vector<Tappable> dead = canvasButtons();
        for (size_t i = 0; i < hud->menuButtonSet.size(); ++i) {
            hud->ShowGUIButton(int32_t(i));
            dead.push_back({hud->menuButtonSet[i].name, hud->menuButtonSet[i].guiTexture->screenRect()});
        }
        check(dead, "game over");
    }
}

} // namespace
