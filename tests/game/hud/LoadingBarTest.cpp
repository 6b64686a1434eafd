// The run director's loading bar: smoothing towards the generator's percentage, the revealed fill,
// the percentage text, vanishing once loaded, and the authoring preview.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/World.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/Screen.h"
#include "game/run/GameController.h"
#include "game/track/PatternSystem.h"
#include "support/WorldFixture.h"

using engine::DrawCommand;
using engine::DrawKind;
using engine::Rect;
using game::GameController;
using game::PatternSystem;

namespace {

// Drives a director and its generator by hand: a test sets the generator's percentage, calls
// step(), then reads the draw commands that pass left in the immediate list. The list is rebuilt
// by each step, so references into it must not be kept across one.
class LoadingBar : public lrtest::WorldFixture {
protected:
    void SetUp() override {
        world.setService<engine::Screen>(&screen);
        holder = world.createEntity("Holder");
        // Switched off before the generator is added, so that stepping the world leaves
        // loadingPercent and loadingComplete to the tests.
        holder->setActive(false);
        track = holder->addComponent<PatternSystem>();
        PatternSystem::instance = track;

        gc = world.createEntity("Director")->addComponent<GameController>();
        gc->patSysm = track;
        gc->rect_progressbar = {200, 1400, 1600, 40};
        gc->rect_percent_text = {1024, 1320, 400, 90};
        gc->textureProgressBar_BG = texture("bg");
        gc->textureProgressBar_Color = texture("fill");
        gc->textureProgressBar_Frame = texture("frame");
        gc->useShowPercent = true;
    }
    // Both pointers are static and outlive a test's world, so they are cleared to keep the next
    // test from seeing destroyed components.
    void TearDown() override {
        PatternSystem::instance = nullptr;
        GameController::instace = nullptr;
    }
    engine::TextureRef texture(const char* name) {
        return engine::TextureRef{{world.assets().add(engine::AssetKind::Texture, name, nullptr)}};
    }
    const std::vector<DrawCommand>& commands() const { return gui.immediateList().commands(); }
    std::string labelText() const {
        for (const DrawCommand& c : commands())
            if (c.kind == DrawKind::Label) return std::string(gui.immediateList().text(c));
        return "";
    }
    // The fill is the second command: background first, then the fill inside its clipping group.
    const DrawCommand& fill() const { return commands().at(1); }

    engine::Screen screen{1280, 720};
    engine::GuiSystem gui{world};
    engine::Entity* holder = nullptr;
    PatternSystem* track = nullptr;
    GameController* gc = nullptr;
};

// The expected values come out of scaling, so they are compared with float tolerance. A failure is
// reported at these lines, not at the caller's.
void expectRect(const Rect& got, const Rect& want) {
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.width, want.width);
    EXPECT_FLOAT_EQ(got.height, want.height);
}

// Shown and generated percentages start equal, which leaves the easing nothing to cover, so a
// single step draws exactly 50.
TEST_F(LoadingBar, DrawsBackgroundRevealedFillFrameAndPercentage) {
    track->loadingPercent = 50;
    gc->percentCount = 50;
    step();
    ASSERT_EQ(commands().size(), 4u);
    // On the 1280 wide screen the authored x, width and height shrink by 0.625: 200 to 125, 1600
    // to 1000 and 40 to 25. The y follows another rule, as 1400 x 0.625 would be 875, below the
    // 720 high screen.
    const Rect full{125, 643.75f, 1000, 25};
    expectRect(commands()[0].rect, full);
    EXPECT_EQ(commands()[0].texture, gc->textureProgressBar_BG);
    // The fill keeps the full size and is clipped to the shown share.
    EXPECT_EQ(fill().texture, gc->textureProgressBar_Color);
    expectRect(fill().rect, full);
    // 50 percent of the 1000 wide bar leaves 500 visible.
    expectRect(fill().clip, {125, 643.75f, 500, 25});
    EXPECT_EQ(commands()[2].texture, gc->textureProgressBar_Frame);
    expectRect(commands()[2].rect, full);
    EXPECT_EQ(commands()[3].kind, DrawKind::Label);
    EXPECT_EQ(labelText(), "50%");
}

// Both percentages are set for each case, so the easing cannot blur the value being rounded. At
// 99.5 the label already reads "100%" while loading is still incomplete, so the text is no sign
// that loading has ended.
TEST_F(LoadingBar, PercentageRoundsToAWholeNumber) {
    struct Case {
        float percent;
        const char* want;
    } cases[] = {{42.7f, "43%"}, {42.4f, "42%"}, {0.0f, "0%"}, {99.5f, "100%"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        track->loadingPercent = c.percent;
        gc->percentCount = c.percent;
        step();
        EXPECT_EQ(labelText(), c.want);
    }
}

TEST_F(LoadingBar, ShownPercentageEasesTowardsTheGeneratorsAndTheFillKeepsGrowing) {
    track->loadingPercent = 100;
    step();
    // From 0 the first step covers 5/60 of the distance to 100, about 8.33; each later step covers
    // the same share of what is left.
    EXPECT_NEAR(gc->percentCount, 100 * 5.0f / 60.0f, 1e-4f) << "one pass: factor frame time x 5";
    float lastWidth = fill().clip.width;
    for (int i = 0; i < 240; ++i) {
        step();
        // The steps shrink towards the end until rounding can hide them, so an equal width is
        // accepted.
        EXPECT_GT(fill().clip.width, lastWidth - 1e-4f);
        lastWidth = fill().clip.width;
    }
    // Each step leaves 11/12 of the gap, so after 241 steps the remainder is far below the
    // tolerance.
    EXPECT_NEAR(lastWidth, 1000.0f, 0.01f);
    EXPECT_LE(gc->percentCount, 100.0f);
}

// The easing factor is scaled frame time x 5, so a time scale of 0 makes it 0 and the value, about
// 58 after ten steps, must stay exactly equal.
TEST_F(LoadingBar, FrozenTimeHoldsTheShownPercentage) {
    track->loadingPercent = 100;
    step(10);
    const float shown = gc->percentCount;
    world.setTimeScale(0);
    step(10);
    world.setTimeScale(1);
    EXPECT_EQ(gc->percentCount, shown);
}

TEST_F(LoadingBar, VanishesInTheFirstPassAfterLoading) {
    track->loadingPercent = 100;
    step(20);
    EXPECT_FALSE(commands().empty());
    const float shown = gc->percentCount;
    // Twenty steps reach only about 82, which proves that the bar goes away because of
    // loadingComplete and not because it is full.
    ASSERT_LT(shown, 100.0f);
    track->loadingComplete = true;
    step();
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(gc->percentCount, shown) << "no smoothing once loaded";
}

// With no background the fill becomes command 0, so this test indexes the list directly; fill()
// reads command 1 and would throw here. The clip still follows the percentage: 25 percent of 1000
// is 250.
TEST_F(LoadingBar, WithoutAFillTextureTheFillIsABoxOfTheSameRectangle) {
    gc->textureProgressBar_Color = {};
    gc->textureProgressBar_BG = {};
    gc->textureProgressBar_Frame = {};
    gc->useShowPercent = false;
    gc->percentCount = 25;
    track->loadingPercent = 25;
    step();
    ASSERT_EQ(commands().size(), 1u);
    EXPECT_EQ(commands()[0].kind, DrawKind::Box);
    expectRect(commands()[0].rect, {125, 643.75f, 1000, 25});
    expectRect(commands()[0].clip, {125, 643.75f, 250, 25});
}

TEST_F(LoadingBar, AuthoringPreviewDrawsTheFullBarOnRequest) {
    // Play mode must be off before the first step, or the director's start would run and the null
    // calOnGUI check would fail.
    world.setPlayMode(false);
    step();
    EXPECT_TRUE(commands().empty());
    EXPECT_FALSE(gc->createGUI);
    EXPECT_FALSE(gc->calOnGUI) << "the director's start does nothing outside play mode";

    gc->previewProgressBar = true;
    step();
    EXPECT_TRUE(gc->createGUI);
    ASSERT_TRUE(gc->calOnGUI);
    ASSERT_EQ(commands().size(), 4u);
    // The preview shows a full bar although loadingPercent was never set in this test.
    expectRect(fill().clip, {125, 643.75f, 1000, 25});
    EXPECT_EQ(labelText(), "100%");

    // The preview flag is read again in each pass, so clearing it takes the bar away at the next
    // step.
    gc->previewProgressBar = false;
    step();
    EXPECT_FALSE(gc->createGUI);
    EXPECT_TRUE(commands().empty());
}

} // namespace
