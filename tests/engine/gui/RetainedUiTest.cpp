// Retained widgets: canvas layout, click rules (topmost tap taker, press and release over the
// same button, shields), binding resolution and click targets for the script verb.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/UIButton.h"
#include "engine/gui/UIImage.h"
#include "engine/gui/UIRect.h"
#include "engine/gui/UISlider.h"
#include "engine/gui/UIText.h"
#include "engine/input/Input.h"
#include "support/WorldFixture.h"

namespace {

// Target of button bindings.
class UiTestPanel : public engine::Component {
public:
    int resumed = 0;
    int paused = 0;
    void resume() { ++resumed; }
    void pause() { ++paused; }
    static void declareOperations(engine::OperationList& l) {
        l.add<&UiTestPanel::resume>("resume");
        l.add<&UiTestPanel::pause>("pause");
    }
};
ENGINE_REGISTER_COMPONENT(UiTestPanel);

class RetainedUiTest : public lrtest::WorldFixture {
protected:
    RetainedUiTest() : system(world) {
        screen.width = 1024;
        screen.height = 768;
        world.setService<engine::Screen>(&screen);
        world.setService<engine::Input>(&input);
        canvasEntity = world.createEntity("Canvas");
        canvas = canvasEntity->addComponent<engine::Canvas>();
        canvas->referenceResolution = {2048, 1536}; // scale 0.5 on this screen
        target = world.createEntity("LevelController")->addComponent<UiTestPanel>();
    }
    engine::Entity* widget(const char* name, engine::Entity* parent, glm::vec2 pos, glm::vec2 size,
                           glm::vec2 anchorMin = {0.5f, 0.5f}, glm::vec2 anchorMax = {0.5f, 0.5f}) {
        engine::Entity* e = world.createEntity(name, parent ? parent : canvasEntity);
        auto* r = e->addComponent<engine::UIRect>();
        r->anchorMin = anchorMin;
        r->anchorMax = anchorMax;
        r->position = pos;
        r->size = size;
        return e;
    }
    engine::UIButton* button(const char* name, glm::vec2 pos, const char* op = "resume") {
        engine::Entity* e = widget(name, nullptr, pos, {200, 100});
        e->addComponent<engine::UIImage>();
        auto* b = e->addComponent<engine::UIButton>();
        b->onClick.push_back({engine::Ref<engine::Entity>(&target->entity()), "UiTestPanel", op});
        return b;
    }
    engine::Entity* fullScreenPanel(const char* name) {
        engine::Entity* e = widget(name, nullptr, {0, 0}, {0, 0}, {0, 0}, {1, 1});
        e->addComponent<engine::UIImage>()->color = {0, 0, 0, 0.5f};
        return e;
    }
    void frame() {
        input.beginFrame();
        step();
    }
    // Press and release at a point, as the `click` verb does, then let the release be seen.
    void tap(glm::vec2 p) {
        input.mouseButton(0, true, p);
        input.mouseButton(0, false, p);
        frame();
        frame();
    }
    bool clickEvent(const std::string& name) {
        for (const std::string& e : world.events().events())
            if (e == "click " + name) return true;
        return false;
    }
    engine::Screen screen;
    engine::Input input;
    engine::GuiSystem system;
    engine::Entity* canvasEntity;
    engine::Canvas* canvas;
    UiTestPanel* target;
};

TEST_F(RetainedUiTest, LayoutScalesReferencePixelsAndStretchesWithAnchors) {
    engine::Entity* panel = widget("Panel", nullptr, {0, 0}, {-100, -100}, {0, 0}, {1, 1});
    engine::Entity* corner = widget("Corner", panel, {20, 10}, {40, 20}, {1, 1}, {1, 1});
    corner->getComponent<engine::UIRect>()->pivot = {1, 1};
    frame();
    const engine::Rect& p = panel->getComponent<engine::UIRect>()->screenRect();
    EXPECT_FLOAT_EQ(p.x, 25); // 100 reference px less, half on each side, at scale 0.5
    EXPECT_FLOAT_EQ(p.width, 974);
    EXPECT_FLOAT_EQ(p.height, 718);
    const engine::Rect& c = corner->getComponent<engine::UIRect>()->screenRect();
    EXPECT_FLOAT_EQ(c.x + c.width, 25 + 974 + 10);
    EXPECT_FLOAT_EQ(c.y + c.height, 25 + 718 + 5);
    EXPECT_FLOAT_EQ(c.width, 20);

    // Matching the width only: a screen as wide as the reference keeps reference pixels.
    canvas->matchWidthOrHeight = 0;
    screen.width = 2048;
    screen.height = 768;
    frame();
    EXPECT_FLOAT_EQ(corner->getComponent<engine::UIRect>()->screenRect().width, 40);
}

TEST_F(RetainedUiTest, ClickNeedsPressAndReleaseOverTheSameButton) {
    engine::UIButton* b = button("Resume", {0, 0});
    button("Pause", {0, 300}, "pause"); // 150 px above the centre on screen
    const glm::vec2 centre{512, 384}, pauseCentre{512, 534};

    tap(centre);
    EXPECT_EQ(target->resumed, 1);
    EXPECT_TRUE(clickEvent("Resume"));

    // Pressed on Resume, released on Pause: neither clicks.
    input.mouseButton(0, true, centre);
    frame();
    EXPECT_TRUE(b->isPressed());
    input.mouseMove(pauseCentre);
    frame();
    EXPECT_FALSE(b->isPressed()); // slid off
    input.mouseButton(0, false, pauseCentre);
    frame();
    frame();
    EXPECT_EQ(target->resumed, 1);
    EXPECT_EQ(target->paused, 0);

    // Pressed beside the button and released over it: no click either.
    input.mouseButton(0, true, {50, 50});
    frame();
    input.mouseButton(0, false, centre);
    frame();
    frame();
    EXPECT_EQ(target->resumed, 1);

    // A hidden or non-interactable button does not click.
    b->interactable = false;
    tap(centre);
    b->interactable = true;
    b->entity().setActive(false);
    tap(centre);
    EXPECT_EQ(target->resumed, 1);
}

TEST_F(RetainedUiTest, PanelsAndLockImagesShieldWhatLiesUnder) {
    button("Level2", {0, 0});
    const glm::vec2 centre{512, 384};

    // A full-screen panel drawn after (above) the button takes the tap.
    engine::Entity* panel = fullScreenPanel("PausePanel");
    tap(centre);
    EXPECT_EQ(target->resumed, 0);
    glm::vec2 c;
    EXPECT_TRUE(system.findClickTarget("Level2", c)); // still found; the tap itself is shielded
    panel->setActive(false);
    tap(centre);
    EXPECT_EQ(target->resumed, 1);

    // A lock image laid over the button, even as the button's own child, takes its taps.
    engine::Entity* lock = widget("Lock", world.findByName("Level2"), {0, 0}, {200, 100});
    lock->addComponent<engine::UIImage>();
    tap(centre);
    EXPECT_EQ(target->resumed, 1);
    // A panel that does not take taps shields nothing.
    lock->getComponent<engine::UIImage>()->raycastTarget = false;
    tap(centre);
    EXPECT_EQ(target->resumed, 2);

    // A label on the button passes taps on to it.
    engine::Entity* label = widget("Label", world.findByName("Level2"), {0, 0}, {200, 100});
    label->addComponent<engine::UIText>()->raycastTarget = true;
    tap(centre);
    EXPECT_EQ(target->resumed, 3);

    // A panel on a canvas of higher sort order shields a button on a lower one.
    engine::Entity* top = world.createEntity("TopCanvas");
    top->addComponent<engine::Canvas>()->sortOrder = 5;
    engine::Entity* cover = world.createEntity("Cover", top);
    auto* r = cover->addComponent<engine::UIRect>();
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 1};
    r->size = {0, 0};
    cover->addComponent<engine::UIImage>();
    canvas->sortOrder = 0;
    tap(centre);
    EXPECT_EQ(target->resumed, 3);
    top->getComponent<engine::Canvas>()->sortOrder = -1;
    tap(centre);
    EXPECT_EQ(target->resumed, 4);
}

TEST_F(RetainedUiTest, BindingsResolveOrFailWithOneClearLine) {
    struct Case {
        const char* component;
        const char* operation;
        bool withTarget;
        const char* error; // null: resolves
    };
    const Case cases[] = {
        {"UiTestPanel", "resume", true, nullptr},
        {"UiTestPanel", "resmue", true, "button 'Btn': onClick[0]: component 'UiTestPanel' has no operation 'resmue'"},
        {"NoSuchType", "resume", true, "button 'Btn': onClick[0]: unknown component type 'NoSuchType'"},
        {"UIImage", "resume", true, "has no operation 'resume'"},
        {"UiTestPanel", "resume", false, "button 'Btn': onClick[0]: no target entity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component + std::string(".") + c.operation);
        engine::Entity* root = world.createEntity("Root");
        engine::Entity* e = world.createEntity("Btn", root);
        auto* b = e->addComponent<engine::UIButton>();
        engine::Ref<engine::Entity> t;
        if (c.withTarget) t = &target->entity();
        b->onClick.push_back({t, c.component, c.operation});
        std::string error;
        bool ok = engine::resolveUiBindings({root}, error);
        EXPECT_EQ(ok, c.error == nullptr);
        if (c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
        world.destroy(root);
        step();
    }
    // The right type on an entity that does not carry it.
    engine::Entity* root = world.createEntity("Root2");
    auto* b = world.createEntity("Btn", root)->addComponent<engine::UIButton>();
    b->onClick.push_back({engine::Ref<engine::Entity>(root), "UiTestPanel", "resume"});
    std::string error;
    EXPECT_FALSE(engine::resolveUiBindings({root}, error));
    EXPECT_NE(error.find("entity 'Root2' has no component 'UiTestPanel'"), std::string::npos) << error;
}

TEST_F(RetainedUiTest, ClonedButtonCallsTheCopiedTarget) {
    // A button template whose binding points inside its own tree.
    engine::Entity* tmpl = world.createEntity("Menu", canvasEntity);
    auto* local = tmpl->addComponent<UiTestPanel>();
    engine::Entity* be = world.createEntity("Go", tmpl);
    auto* r = be->addComponent<engine::UIRect>();
    r->size = {200, 100};
    be->addComponent<engine::UIImage>();
    auto* b = be->addComponent<engine::UIButton>();
    b->onClick.push_back({engine::Ref<engine::Entity>(tmpl), "UiTestPanel", "resume"});
    std::string error;
    ASSERT_TRUE(b->resolveBindings(error)) << error;
    tmpl->setActive(false);
    engine::Entity* copy = world.clone(*tmpl, {0, 0, 0}, glm::quat(1, 0, 0, 0), canvasEntity);
    copy->setActive(true);
    tap({512, 384});
    EXPECT_EQ(local->resumed, 0);
    EXPECT_EQ(copy->getComponent<UiTestPanel>()->resumed, 1);
}

// Adds a UIText to a widget from its onGui hook, as late in a frame as game code runs.
class LateLabel : public engine::Component {
public:
    engine::Entity* widget = nullptr;
    void onGui() override {
        if (!widget) return;
        widget->addComponent<engine::UIText>()->text = "late";
        widget = nullptr;
    }
};

// The draw pass uses the widget components the layout of the same frame found: a widget's parts
// added, enabled or disabled between frames (or by onGui in the frame) are drawn as they are then.
TEST_F(RetainedUiTest, DrawListFollowsWidgetPartsChangedBetweenFrames) {
    engine::Entity* e = widget("Panel", nullptr, {0, 0}, {200, 100});
    auto* red = e->addComponent<engine::UIImage>();
    red->color = {1, 0, 0, 1};
    const engine::DrawList& list = system.elementList();
    auto kinds = [&] {
        std::string k;
        for (const engine::DrawCommand& c : list.commands())
            k += c.kind == engine::DrawKind::Label ? "L:" + std::string(list.text(c)) + " " : std::string("T ");
        return k;
    };
    frame();
    EXPECT_EQ(kinds(), "T ");

    // A text added to the widget: drawn after its image.
    auto* text = e->addComponent<engine::UIText>();
    text->text = "Hi";
    frame();
    EXPECT_EQ(kinds(), "T L:Hi ");

    // The image disabled: only the text.
    red->setEnabled(false);
    frame();
    EXPECT_EQ(kinds(), "L:Hi ");

    // A second image while the first is off is the one drawn; the first, back on, wins again.
    auto* blue = e->addComponent<engine::UIImage>();
    blue->color = {0, 0, 1, 1};
    frame();
    ASSERT_EQ(kinds(), "T L:Hi ");
    EXPECT_EQ(list.commands()[0].color.b, 1);
    red->setEnabled(true);
    frame();
    ASSERT_EQ(kinds(), "T L:Hi ");
    EXPECT_EQ(list.commands()[0].color.r, 1);

    // A pressed tint follows a button added later.
    auto* b = e->addComponent<engine::UIButton>();
    input.mouseButton(0, true, {512, 384});
    frame();
    ASSERT_TRUE(b->isPressed());
    EXPECT_FLOAT_EQ(list.commands()[0].color.r, b->pressedColor.r);
    input.mouseButton(0, false, {512, 384});
    frame();
    frame();

    // The text disabled, then a slider added: image, then the slider's bar and fill.
    text->setEnabled(false);
    frame();
    EXPECT_EQ(kinds(), "T ");
    auto* s = e->addComponent<engine::UISlider>();
    s->value = 0.5f;
    frame();
    EXPECT_EQ(kinds(), "T T T ");

    // Without a running UIRect the entity is no widget; inactive, nothing of it is drawn.
    e->getComponent<engine::UIRect>()->setEnabled(false);
    frame();
    EXPECT_EQ(kinds(), "");
    e->getComponent<engine::UIRect>()->setEnabled(true);
    e->setActive(false);
    frame();
    EXPECT_EQ(kinds(), "");
    e->setActive(true);
    s->setEnabled(false);
    frame();
    EXPECT_EQ(kinds(), "T ");

    // A text added by an onGui hook in the frame is drawn in that same frame.
    world.createEntity("Late")->addComponent<LateLabel>()->widget = e;
    frame();
    EXPECT_EQ(kinds(), "T L:late ");
}

TEST_F(RetainedUiTest, SliderKeepsItsRangeAndDrawsItsFill) {
    engine::Entity* e = widget("Timer", nullptr, {0, 0}, {400, 40});
    auto* s = e->addComponent<engine::UISlider>();
    s->interactable = false;
    s->setValue(1.7f);
    EXPECT_FLOAT_EQ(s->value, 1.0f);
    s->setValue(-0.01f);
    EXPECT_FLOAT_EQ(s->value, 0.0f);
    s->value = 0.25f;
    frame();
    const auto& cmds = system.elementList().commands();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_FLOAT_EQ(cmds[0].rect.width, 200);
    EXPECT_FLOAT_EQ(cmds[1].rect.width, 50);
    // Not interactable: dragging over it leaves the value alone.
    tap({600, 384});
    EXPECT_FLOAT_EQ(s->value, 0.25f);
    s->interactable = true;
    tap({562, 384}); // three quarters along
    EXPECT_FLOAT_EQ(s->value, 0.75f);
}

} // namespace
