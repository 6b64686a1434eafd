// Immediate GUI groups and clipping, the per-frame draw list, and screen elements.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/gui/Gui.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/ScreenText.h"
#include "engine/gui/ScreenTexture.h"
#include "engine/input/Input.h"
#include "support/WorldFixture.h"

namespace {

using engine::DrawKind;
using engine::Rect;

engine::TextureRef tex(uint32_t id) {
    engine::TextureRef t;
    t.id = id;
    return t;
}

void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}

TEST(Gui, GroupsOffsetAndClipNestedToEveryEnclosingGroup) {
    engine::World world;
    engine::Gui gui;
    gui.beginFrame(1280, 720);
    gui.beginGroup({100, 50, 200, 40});
    // A fill twice the group's width, drawn from the group's corner: only the group's part shows.
    gui.drawTexture({0, 0, 400, 40}, tex(1));
    gui.beginGroup({150, 10, 100, 100}); // sticks out of the outer group on the right and bottom
    gui.box({0, 0, 30, 30});
    gui.endGroup();
    gui.endGroup();
    gui.box({10, 10, 5, 5}); // back at the screen's origin
    gui.endFrame();

    const auto& cmds = gui.drawList().commands();
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[0].kind, DrawKind::Texture);
    expectRect(cmds[0].rect, 100, 50, 400, 40);
    expectRect(cmds[0].visible(), 100, 50, 200, 40);
    // Inner group at (250, 60); its clip is its own rect cut by the outer one: (250, 60, 50, 30).
    expectRect(cmds[1].rect, 250, 60, 30, 30);
    expectRect(cmds[1].clip, 250, 60, 50, 30);
    expectRect(cmds[1].visible(), 250, 60, 30, 30);
    expectRect(cmds[2].rect, 10, 10, 5, 5);
    expectRect(cmds[2].clip, 0, 0, 1280, 720);
}

TEST(Gui, DrawingWhollyOutsideTheGroupOrWithNothingToShowIsDropped) {
    engine::World world;
    engine::Gui gui;
    gui.beginFrame(1280, 720);
    gui.beginGroup({100, 100, 50, 50});
    gui.box({60, 0, 10, 10});      // right of the group
    gui.beginGroup({0, 0, 0, 50}); // an empty group (a 0 % progress bar) hides its content
    gui.drawTexture({0, 0, 50, 50}, tex(1));
    gui.endGroup();
    gui.drawTexture({0, 0, 50, 50}, engine::TextureRef{}); // no texture
    gui.label({0, 0, 50, 50}, "");
    gui.label({0, 0, 50, 50}, "43%");
    gui.endGroup();
    gui.endFrame();
    const auto& list = gui.drawList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.commands()[0].kind, DrawKind::Label);
    EXPECT_EQ(list.text(list.commands()[0]), "43%");
    expectRect(list.commands()[0].rect, 100, 100, 50, 50);
}

TEST(Gui, UnbalancedGroupsDoNotLeakIntoTheNextFrame) {
    engine::World world;
    engine::Gui gui;
    engine::setDiagQuiet(true);
    gui.beginFrame(1280, 720);
    gui.endGroup(); // ignored
    gui.beginGroup({500, 500, 10, 10});
    gui.endFrame();
    gui.beginFrame(1280, 720);
    gui.box({0, 0, 20, 20});
    engine::setDiagQuiet(false);
    ASSERT_EQ(gui.drawList().size(), 1u);
    expectRect(gui.drawList().commands()[0].visible(), 0, 0, 20, 20);
}

// Draws from onGui; the list must hold exactly this frame's commands.
class GuiDrawer : public engine::Component {
public:
    int frames = 0;
    void onGui() override {
        auto* gui = world().service<engine::Gui>();
        ++frames;
        gui->beginGroup({10, 10, 100, 20});
        gui->label({0, 0, 100, 20}, frames == 1 ? "first" : "second");
        gui->endGroup();
    }
};

TEST(GuiSystemFrame, OnGuiCommandsAreThisFramesOnly) {
    engine::World world;
    engine::GuiSystem system(world);
    world.createEntity("Drawer")->addComponent<GuiDrawer>();
    world.step(1.0 / 60);
    world.step(1.0 / 60);
    const engine::DrawList& list = system.immediateList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.text(list.commands()[0]), "second");
}

// Screen elements: placement from the anchor, z order, tint, visibility and the hit test.
class ScreenElementTest : public lrtest::WorldFixture {
protected:
    ScreenElementTest() : system(world) {
        screen.width = 1000;
        screen.height = 500;
        world.setService<engine::Screen>(&screen);
        world.setService<engine::Input>(&input);
    }
    engine::ScreenTexture* addTexture(const char* name, glm::vec3 anchor, Rect inset) {
        engine::Entity* e = world.createEntity(name);
        e->transform().setLocalPosition(anchor);
        auto* t = e->addComponent<engine::ScreenTexture>();
        t->texture = tex(5);
        t->pixelInset = inset;
        return t;
    }
    void frame() {
        input.beginFrame();
        step();
    }
    engine::Screen screen;
    engine::Input input;
    engine::GuiSystem system;
};

TEST_F(ScreenElementTest, LaidOutFromTheAnchorAndDrawnByZWithTheTintDoubled) {
    auto* front = addTexture("Front", {0.5f, 0.5f, 2}, {-50, -25, 100, 50});
    front->color = {0.5f, 0.25f, 1.0f, 0.5f};
    addTexture("Back", {0, 1, 1}, {0, -100, 200, 100});
    engine::Entity* te = world.createEntity("Score");
    te->transform().setLocalPosition({0, 0, 1.5f});
    auto* text = te->addComponent<engine::ScreenText>();
    text->text = "123";
    text->pixelOffset = {20, 30};
    text->fontSize = 30;
    frame();

    const engine::DrawList& list = system.elementList();
    ASSERT_EQ(list.size(), 3u);
    // Back (z 1): top-left corner of the screen, y down in the list.
    expectRect(list.commands()[0].rect, 0, 0, 200, 100);
    // Text (z 1.5): anchor point 30 px above the bottom edge.
    EXPECT_EQ(list.text(list.commands()[1]), "123");
    expectRect(list.commands()[1].rect, 20, 470, 0, 0);
    EXPECT_FLOAT_EQ(list.commands()[1].fontSize, 30);
    // Front (z 2): centred; 0.5 grey tint means the texel as it is.
    const engine::DrawCommand& c = list.commands()[2];
    expectRect(c.rect, 450, 225, 100, 50);
    EXPECT_FLOAT_EQ(c.color.r, 1.0f);
    EXPECT_FLOAT_EQ(c.color.g, 0.5f);
    EXPECT_FLOAT_EQ(c.color.b, 2.0f);
    EXPECT_FLOAT_EQ(c.color.a, 1.0f);

    // Hidden elements are not drawn; a negative alpha (a pulsing element) draws nothing.
    front->setEnabled(false);
    text->setEnabled(false);
    addTexture("Faded", {0, 0, 0}, {0, 0, 10, 10})->color.a = -0.3f;
    frame();
    EXPECT_EQ(system.elementList().size(), 1u);
}

TEST_F(ScreenElementTest, HitTestCoversTheInsetOnlyWhileShown) {
    auto* t = addTexture("Pause", {1, 1, 0}, {-110, -60, 100, 50}); // near the top-right corner
    // Rectangle from (890, 440) to (990, 490), bottom-left origin.
    EXPECT_TRUE(t->hitTest({890, 440}));
    EXPECT_TRUE(t->hitTest({989.5f, 489.5f}));
    EXPECT_FALSE(t->hitTest({990, 460}));
    EXPECT_FALSE(t->hitTest({950, 439}));
    EXPECT_FALSE(t->hitTest({950, 10})); // the same spot measured from the top would be inside
    t->setEnabled(false);
    EXPECT_FALSE(t->hitTest({900, 450}));
    t->setEnabled(true);
    t->entity().setActive(false);
    EXPECT_FALSE(t->hitTest({900, 450}));
}

// A HUD-style button: acts when the pointer goes up over it, wherever the press began.
class ReleaseButton : public engine::Component {
public:
    engine::Ref<engine::ScreenTexture> texture;
    int actions = 0;
    void update() override {
        auto* in = world().service<engine::Input>();
        if (in->pointerUp() && texture->hitTest(in->pointerPosition())) ++actions;
    }
};

TEST_F(ScreenElementTest, ScreenTextureButtonActsOnReleaseOverItOnly) {
    auto* t = addTexture("Pause", {0.5f, 0.5f, 0}, {-50, -50, 100, 100});
    auto* button = world.createEntity("Logic")->addComponent<ReleaseButton>();
    button->texture = t;

    // Pressed elsewhere, dragged onto the button and released there: acts.
    input.mouseButton(0, true, {10, 10});
    frame();
    input.mouseMove({500, 250});
    frame();
    input.mouseButton(0, false, {500, 250});
    frame();
    EXPECT_EQ(button->actions, 1);

    // Pressed on it, released outside: nothing.
    input.mouseButton(0, true, {500, 250});
    frame();
    input.mouseButton(0, false, {700, 250});
    frame();
    EXPECT_EQ(button->actions, 1);

    // Down and up between two frames over it: one action.
    input.mouseButton(0, true, {520, 260});
    input.mouseButton(0, false, {520, 260});
    frame();
    frame();
    EXPECT_EQ(button->actions, 2);

    // Hidden: a release over it does nothing.
    t->setEnabled(false);
    input.mouseButton(0, true, {500, 250});
    frame();
    input.mouseButton(0, false, {500, 250});
    frame();
    EXPECT_EQ(button->actions, 2);
}

TEST_F(ScreenElementTest, ClickTargetsAreFoundByEntityOrClickName) {
    auto* t = addTexture("HUDButton3", {0, 0, 0}, {100, 100, 40, 20});
    t->clickName = "Pause";
    glm::vec2 c;
    ASSERT_TRUE(system.findClickTarget("Pause", c));
    EXPECT_FLOAT_EQ(c.x, 120);
    EXPECT_FLOAT_EQ(c.y, 110);
    EXPECT_TRUE(system.findClickTarget("HUDButton3", c));
    EXPECT_FALSE(system.findClickTarget("Resume", c));
    t->setEnabled(false);
    EXPECT_FALSE(system.findClickTarget("Pause", c));
}

} // namespace
