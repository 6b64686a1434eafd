// The level timer: time limits and textures per level, countdown, expiry and the level end.
#include <gtest/gtest.h>

#include <memory>

#include "LevelsWorld.h"
#include "engine/gui/UISlider.h"
#include "engine/render/MaterialData.h"
#include "engine/render/Materials.h"
#include "game/hud/GUIManager.h"
#include "game/levels/timer.h"
#include "game/presentation/CameraFollow.h"

namespace {

using game::mainmanu;
using game::timer;

// Level N at index N - 1, written out from the design table rather than derived.
constexpr float kLimits[40] = {60,  70,  75,  80,  85,  90,  95,  100, 105, 110, 115, 120, 125, 130,
                               135, 140, 145, 150, 155, 160, 165, 170, 175, 180, 185, 190, 195, 200,
                               200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200};
// The 1, 2, 3 cycle has one irregular place: level 21 ends a cycle with 3, level 22 repeats the 3,
// and level 23 starts again with 1. A plain modulo of the level does not give this table.
constexpr int kTextures[40] = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2,
                               3, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3};

TEST(TimerTables, EveryLevelHasItsLimitAndTexture) {
    for (int level = 1; level <= 40; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(timer::timeLimit(level), kLimits[level - 1]);
        EXPECT_EQ(timer::textureNumber(level), kTextures[level - 1]);
    }
    // Both neighbours of the valid range and a negative level must give 0 for the limit and for
    // the texture number.
    for (int level : {0, 41, -1}) {
        SCOPED_TRACE(level);
        EXPECT_EQ(timer::timeLimit(level), 0.0f);
        EXPECT_EQ(timer::textureNumber(level), 0);
    }
}

// The timer needs no world here, since the queries read timeremaining. Each divides by the limit
// of the level in its own name, whatever level is selected: 30 s left is 30 / 60 = 0.5 for level 1
// but 30 / 200 = 0.15 for level 40.
TEST(TimerTables, SliderQueriesDivideByTheirOwnLimit) {
    timer t;
    t.timeremaining = 30;
    EXPECT_FLOAT_EQ(t.calculateslidervalue1(), 0.5f);
    EXPECT_FLOAT_EQ(t.calculateslidervalue2(), 30.0f / 70);
    EXPECT_FLOAT_EQ(t.calculateslidervalue27(), 30.0f / 195);
    EXPECT_FLOAT_EQ(t.calculateslidervalue40(), 30.0f / 200);
}

// Builds the objects a timer is wired to: a material, three level textures, the complete panel,
// the slider, and the follow and HUD components. The raw pointers refer to entities created in the
// constructor, so a test must not destroy those entities while it still uses the pointers.
class TimerWorld : public lrtest::LevelsWorld {
protected:
    TimerWorld() {
        auto addAsset = [&](engine::AssetKind kind, const char* name, std::shared_ptr<const void> data) {
            return world.assets().add(kind, name, std::move(data));
        };
        mat.id = addAsset(engine::AssetKind::Material, "mat_test", std::make_shared<engine::MaterialData>());
        original.id = addAsset(engine::AssetKind::Texture, "tex_original", nullptr);
        tex[0].id = addAsset(engine::AssetKind::Texture, "tex1", nullptr);
        tex[1].id = addAsset(engine::AssetKind::Texture, "tex2", nullptr);
        tex[2].id = addAsset(engine::AssetKind::Texture, "tex3", nullptr);
        // Starts from a texture outside the three level textures, so an untouched material can be
        // told from one the timer has set.
        engine::setMaterialTexture(world, mat, original);

        // Camera and HUD sit on an inactive object: only their enabled flags matter here.
        engine::Entity* others = entity("Others", false);
        follow = others->addComponent<game::CameraFollow>();
        hud = others->addComponent<game::GUIManager>();
        panel = entity("Complete", false);
        slider = entity("Slider")->addComponent<engine::UISlider>();
        // A marker value: reading 0.75 later means that the timer has not written the slider.
        slider->value = 0.75f;
    }
    /// Creates the timer; its first frame runs at the next step.
    timer* makeTimer() {
        timer* t = sceneEntity("LevelTimer")->addComponent<timer>();
        t->mat = mat;
        t->texture1 = tex[0];
        t->texture2 = tex[1];
        t->texture3 = tex[2];
        t->slider = slider;
        t->cmplt_panel = panel;
        t->f = follow;
        t->m = hud;
        return t;
    }

    engine::MaterialRef mat;
    engine::TextureRef original;
    engine::TextureRef tex[3];
    game::CameraFollow* follow = nullptr;
    game::GUIManager* hud = nullptr;
    engine::Entity* panel = nullptr;
    engine::UISlider* slider = nullptr;
};

TEST_F(TimerWorld, FirstFrameSetsTextureAndLimitOfTheLevel) {
    struct Case {
        int level;
        int texture;
        float limit;
    } cases[] = {{1, 1, 60}, {21, 3, 165}, {22, 3, 170}, {23, 1, 175}, {40, 3, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        engine::setMaterialTexture(world, mat, original);
        mainmanu::levelno = c.level;
        // Half speed shows two things: the start puts the scale back to 1, yet the first frame's
        // delta was already taken at 0.5. That frame subtracts 0.5 / 60 s, which leaves level 1
        // with about 59.992 s.
        world.setTimeScale(0.5f);
        timer* t = makeTimer();
        frames(1);
        EXPECT_EQ(engine::materialTexture(world, mat), tex[c.texture - 1]);
        EXPECT_EQ(world.time().timeScale, 1.0f);
        // The first update shows the full bar, then subtracts this frame's time.
        EXPECT_FLOAT_EQ(slider->value, 1.0f);
        EXPECT_FLOAT_EQ(t->timeremaining, c.limit - 0.5f / 60);
        world.destroy(&t->entity());
        frames(1);
    }
}

// Levels 0 and 41 have a limit of 0, so the first update already counts as expired: it disables
// the follower and the HUD at once, while the panel waits for loadend.
TEST_F(TimerWorld, LevelOutsideRangeCompletesAtOnceWithoutTouchingTextureOrSlider) {
    for (int level : {0, 41}) {
        SCOPED_TRACE(level);
        mainmanu::levelno = level;
        // The previous case ended with the panel shown, both components disabled, time frozen and
        // the volume at 0, so each of these is put back by hand.
        panel->setActive(false);
        follow->setEnabled(true);
        hud->setEnabled(true);
        world.setTimeScale(1);
        audio.setListenerVolume(1);
        timer* t = makeTimer();
        frames(1);
        EXPECT_EQ(engine::materialTexture(world, mat), original);
        EXPECT_FLOAT_EQ(slider->value, 0.75f);
        EXPECT_FALSE(follow->enabled());
        EXPECT_FALSE(hud->enabled());
        EXPECT_FALSE(panel->activeSelf());
        // 60 default frames make up the one scaled second before loadend shows the panel.
        frames(60);
        EXPECT_TRUE(panel->activeSelf());
        EXPECT_EQ(world.time().timeScale, 0.0f);
        EXPECT_EQ(audio.listenerVolume(), 0.0f);
        EXPECT_FLOAT_EQ(slider->value, 0.75f);
        world.destroy(&t->entity());
        frames(1);
    }
}

TEST_F(TimerWorld, ExpiresOnTheFirstUpdateThatBeginsAtOrBelowZero) {
    // A step of 0.25 s keeps the countdown exact: 60 s are 240 frames.
    mainmanu::levelno = 1;
    timer* t = makeTimer();
    frames(240, 0.25);
    EXPECT_EQ(t->timeremaining, 0.0f);
    EXPECT_TRUE(follow->enabled());
    EXPECT_TRUE(hud->enabled());
    EXPECT_EQ(t->runningRoutines(engine::nameId("loadend")), 0);

    // Frame 241 begins at exactly 0: it empties the bar, switches off the follower and the HUD,
    // starts loadend and still subtracts its own 0.25 s.
    frames(1, 0.25);
    EXPECT_FALSE(follow->enabled());
    EXPECT_FALSE(hud->enabled());
    EXPECT_EQ(slider->value, 0.0f);
    EXPECT_EQ(t->timeremaining, -0.25f);
    EXPECT_EQ(t->runningRoutines(engine::nameId("loadend")), 1);

    // One scaled second later: silent, frozen, complete panel shown. The run goes on meanwhile.
    frames(3, 0.25);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(world.time().timeScale, 1.0f);
    frames(1, 0.25);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(world.time().timeScale, 0.0f);
    EXPECT_EQ(audio.listenerVolume(), 0.0f);

    // Frozen: the count stops, and loadend never runs a second time.
    const float frozen = t->timeremaining;
    // Hiding the panel by hand makes it a probe: a second loadend would show it again.
    panel->setActive(false);
    frames(20, 0.25);
    EXPECT_EQ(t->timeremaining, frozen);
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(TimerWorld, PauseHoldsTheCountdownAndTheSlider) {
    mainmanu::levelno = 5;
    timer* t = makeTimer();
    frames(4, 0.25);
    EXPECT_EQ(t->timeremaining, 84.0f);
    world.setTimeScale(0);
    frames(10, 0.25);
    EXPECT_EQ(t->timeremaining, 84.0f);
    // Paused updates still write the slider. The fourth running frame showed 84.25 / 85 before it
    // subtracted, and a paused one brings the bar to 84 / 85.
    EXPECT_FLOAT_EQ(slider->value, 84.0f / 85);
}

TEST_F(TimerWorld, LoadendStartedBeforeTheTimerIsSwitchedOffStillCompletes) {
    mainmanu::levelno = 0;
    timer* t = makeTimer();
    frames(1);
    // Level 0 expires in the first frame, so loadend is already waiting here. Disabling the
    // component must not cancel that routine.
    t->setEnabled(false);
    frames(60);
    EXPECT_TRUE(panel->activeSelf());
}

} // namespace
