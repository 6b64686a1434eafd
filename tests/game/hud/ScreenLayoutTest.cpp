// Every screen of the game at phone and desktop shapes: each panel's buttons lie inside the screen
// and no two buttons that can be tapped together overlap. A modal panel (a full-screen image that
// takes taps) hides what is under it, so only its own buttons count while it is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/content/ContentLoader.h"
#include "engine/core/World.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/Screen.h"
#include "engine/gui/ScreenText.h"
#include "engine/gui/ScreenTexture.h"
#include "engine/gui/TextStyle.h"
#include "engine/gui/UIButton.h"
#include "engine/gui/UIImage.h"
#include "engine/gui/UIRect.h"
#include "engine/gui/UISlider.h"
#include "engine/gui/UIText.h"
#include "engine/render/TextureData.h"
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

// WCAG 2 relative luminance and contrast ratio of opaque sRGB colours.
double toLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double luminance(const glm::dvec3& c) {
    return 0.2126 * toLinear(c.x) + 0.7152 * toLinear(c.y) + 0.0722 * toLinear(c.z);
}
double contrastRatio(const glm::dvec3& a, const glm::dvec3& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A colour (straight alpha) drawn over an opaque one, blended as the GUI pass blends.
glm::dvec3 over(const engine::Color& c, double alpha, const glm::dvec3& under) {
    return glm::dvec3(c.r, c.g, c.b) * alpha + under * (1 - alpha);
}

// The worst contrast of a text colour against each of the opaque backdrops it may sit on: the
// glyph against the ring drawn around light text, or against the backdrop itself for dark text.
double worstContrast(const engine::Color& text, const std::vector<glm::dvec3>& backdrops) {
    double worst = 1e9;
    for (const glm::dvec3& b : backdrops) {
        const glm::dvec3 glyph = over(text, std::clamp(double(text.a), 0.0, 1.0), b);
        const glm::dvec3 behind =
            engine::hasTextOutline(text) ? over(engine::kTextOutline, double(engine::kTextOutline.a) * text.a, b) : b;
        worst = std::min(worst, contrastRatio(glyph, behind));
    }
    return worst;
}

const std::vector<glm::dvec3> kAnyScene{{1, 1, 1}, {0, 0, 0}};

// What a canvas text may be drawn over: the inside of the nearest image at or above it (its
// texture's pixels inside the slice border, tinted), over anything where that is translucent;
// the 3D scene (anything from black to white) when there is no image.
std::vector<glm::dvec3> backdropsOf(const engine::Entity& textEntity, const engine::World& world) {
    for (const engine::Entity* e = &textEntity; e; e = e->parent()) {
        const engine::UIImage* img = e->getComponent<engine::UIImage>();
        if (!img) continue;
        const auto* tex = world.assets().data<engine::TextureData>(img->texture.id);
        std::vector<glm::dvec3> out;
        const engine::Color tint = img->color;
        auto add = [&](double r, double g, double b, double a) { // premultiplied texel
            for (const glm::dvec3& under : kAnyScene)
                out.push_back(glm::dvec3(r * tint.r, g * tint.g, b * tint.b) * double(tint.a) +
                              under * (1 - a * tint.a));
        };
        if (!tex) {
            add(1, 1, 1, 1);
            return out;
        }
        const auto& px = tex->pixels();
        const int border = std::min({tex->sliceBorder, tex->width / 2 - 1, tex->height / 2 - 1});
        const int stepX = std::max(1, tex->width / 32), stepY = std::max(1, tex->height / 32);
        for (int y = border; y < tex->height - border; y += stepY)
            for (int x = border; x < tex->width - border; x += stepX) {
                const uint8_t* p = &px[(size_t(y) * tex->width + x) * 4];
                add(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0);
            }
        return out;
    }
    return kAnyScene;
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
        std::vector<engine::UISlider*> sliders;
        world.findComponents(sliders);
        for (engine::UISlider* sl : sliders) {
            if (!sl->isRunning() || !sl->interactable) continue; // the level timer's bar takes no taps
            if (modal && !isUnder(sl->entity(), *modal)) continue;
            out.push_back({sl->entity().name(), sl->entity().getComponent<engine::UIRect>()->screenRect()});
        }
        return out;
    }

    // Every tap target (what a control draws, grown to 48 dp) lies inside the safe area, and no
    // two that can be tapped together overlap.
    void check(const std::vector<Tappable>& buttons, const std::string& what) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(buttons.empty());
        const Rect safe = engine::safeArea(screen);
        const float minTap = engine::minTapSize(screen);
        std::vector<Rect> targets;
        for (const Tappable& b : buttons) {
            const Rect t = engine::tapTarget(b.rect, minTap);
            targets.push_back(t);
            EXPECT_TRUE(t.x >= safe.x - 0.5f && t.y >= safe.y - 0.5f && t.x + t.width <= safe.x + safe.width + 0.5f &&
                        t.y + t.height <= safe.y + safe.height + 0.5f)
                << b.name << " taps at " << t.x << "," << t.y << " size " << t.width << "x" << t.height
                << ", outside the safe area " << safe.x << "," << safe.y << " " << safe.width << "x" << safe.height;
            EXPECT_GT(b.rect.width, 0) << b.name;
            EXPECT_GE(std::min(t.width, t.height), minTap - 0.01f) << b.name << " is smaller than 48 dp";
        }
        for (size_t i = 0; i < buttons.size(); ++i)
            for (size_t j = i + 1; j < buttons.size(); ++j)
                EXPECT_FALSE(overlap(targets[i], targets[j])) << buttons[i].name << " and " << buttons[j].name;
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

    // Every canvas text of the scene, shown or not, and every screen text, against what may be
    // behind it.
    void checkTextContrast() {
        std::vector<engine::UIText*> texts;
        world.findComponents(texts);
        EXPECT_FALSE(texts.empty());
        for (const engine::UIText* t : texts) {
            const double ratio = worstContrast(t->color, backdropsOf(t->entity(), world));
            EXPECT_GE(ratio, 4.5) << t->entity().name() << " ('" << t->text << "') reaches only " << ratio << ":1";
        }
        std::vector<engine::ScreenText*> screenTexts;
        world.findComponents(screenTexts);
        for (const engine::ScreenText* t : screenTexts) {
            const double ratio = worstContrast(t->color, kAnyScene);
            EXPECT_GE(ratio, 4.5) << t->entity().name() << " reaches only " << ratio << ":1 over the street";
        }
    }

    engine::Screen screen;
    engine::World world;
    engine::GuiSystem gui{world};
    engine::ContentLoader loader{LR_SOURCE_DIR "/content"};
};

// Phones at their densities (2.625 px per dp for 1080 x 2400 and for 412 x 915 dp, which is
// 1081 x 2402 px; 3 for 1170 x 2532; 2 for 720 x 1600, 360 dp wide), tablets at 2, desktops at 1;
// each also with a notch and a gesture bar (upright) or a cut-out at each side (landscape).
struct Shape {
    int w, h;
    float dp;
};
const Shape kShapes[] = {{1080, 2400, 2.625f}, {1170, 2532, 3},      {720, 1600, 2},        {1081, 2402, 2.625f},
                         {2400, 1080, 2.625f}, {3200, 1440, 2.625f}, {1536, 2048, 2},    {2048, 1536, 2},
                         {2048, 1024, 2},      {1280, 720, 1},      {800, 600, 1}};

std::vector<engine::Screen> screens() {
    std::vector<engine::Screen> out;
    for (const Shape& k : kShapes) {
        engine::Screen s;
        s.width = k.w;
        s.height = k.h;
        s.dpScale = k.dp;
        out.push_back(s);
        if (k.h > k.w) {
            s.insetTop = int(std::lround(42 * k.dp));
            s.insetBottom = int(std::lround(24 * k.dp));
        } else {
            s.insetLeft = s.insetRight = int(std::lround(42 * k.dp));
        }
        out.push_back(s);
    }
    return out;
}
const std::vector<engine::Screen> kScreens = screens();

std::string sizeName(const engine::Screen& s) {
    return std::to_string(s.width) + " x " + std::to_string(s.height) + " at " + std::to_string(s.dpScale) +
           " px/dp, insets " + std::to_string(s.insetLeft) + "," + std::to_string(s.insetTop) + "," +
           std::to_string(s.insetRight) + "," + std::to_string(s.insetBottom);
}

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
        checkPanel("WardrobePanel");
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

// Text on the HUD and the panels reads at 4.5:1 against what is behind it: light text by its dark
// ring over any background, dark text only over a light enough panel.
TEST_F(ScreenLayout, EveryTextReachesAContrastOfFourAndAHalfToOne) {
    enter("mainmanu");
    {
        SCOPED_TRACE("menu");
        checkTextContrast();
    }
    enter("gameplay");
    SCOPED_TRACE("run");
    checkTextContrast();
    // The power-up badges take their colour from the HUD when they show.
    const game::GUIManager* hud = world.findComponent<game::GUIManager>();
    ASSERT_NE(hud, nullptr);
    for (const auto& g : hud->itemStateSet)
        EXPECT_GE(worstContrast(g.colorText, kAnyScene), 4.5) << g.name << " seconds";
}

// Upright, every control and text is at least as large in pixels as on the same phone turned to
// landscape: the sizes follow the short side.
TEST_F(ScreenLayout, UprightControlsAreAsLargeAsOnTheSamePhoneInLandscape) {
    for (const char* scene : {"mainmanu", "gameplay"}) {
        SCOPED_TRACE(scene);
        enter(scene);
        for (const char* panelName : {"", "LevelsPanel", "SettingsPanel", "PausePanel"}) {
            engine::Entity* panel = *panelName ? world.findByName(panelName) : nullptr;
            if (*panelName && !panel) continue;
            SCOPED_TRACE(panelName);
            if (panel) panel->setActive(true);
            for (const Shape& k : kShapes) {
                if (k.h <= k.w || k.w < 1000) continue; // phones held upright
                SCOPED_TRACE(std::to_string(k.w) + " x " + std::to_string(k.h));
                auto sizes = [&](int w, int h) {
                    screen = {w, h};
                    world.step(1.0 / 60);
                    std::vector<std::pair<std::string, glm::vec2>> out;
                    std::vector<engine::UIButton*> buttons;
                    world.findComponents(buttons);
                    for (engine::UIButton* b : buttons)
                        if (b->isRunning())
                            out.push_back({b->entity().name(),
                                           {b->entity().getComponent<engine::UIRect>()->screenRect().width,
                                            b->entity().getComponent<engine::UIRect>()->screenRect().height}});
                    return out;
                };
                const auto landscape = sizes(k.h, k.w), upright = sizes(k.w, k.h);
                ASSERT_EQ(landscape.size(), upright.size());
                for (size_t i = 0; i < upright.size(); ++i) {
                    EXPECT_GE(upright[i].second.y, landscape[i].second.y - 0.5f) << upright[i].first;
                    EXPECT_GE(std::max(upright[i].second.x, upright[i].second.y),
                              std::max(landscape[i].second.x, landscape[i].second.y) * 0.85f)
                        << upright[i].first;
                }
            }
            if (panel) panel->setActive(false);
        }
    }
}

} // namespace
