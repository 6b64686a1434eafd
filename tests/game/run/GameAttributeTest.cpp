// The run state: level bands, surviving run states, pause and the run-wide restart.
#include <gtest/gtest.h>

#include "tests/game/run/RunWorld.h"

namespace {

using namespace lrtest;

// Checks the run state at three depths. The band tests build a bare world, choose a level and step
// once, because the starting speed is picked when the component starts. The RunState tests use the
// full fixture for starting, pausing and replacing the singleton. The Reset tests need a loaded
// track and a started runner, since Reset does nothing without them.
TEST(GameAttributeBands, StartingSpeedByLevel) {
    struct Case {
        int level;
        float speed;
    };
    // 0 (no level chosen yet) and 41 keep the scene's value.
    const Case cases[] = {{1, 9}, {20, 9}, {21, 10}, {30, 10}, {31, 11}, {40, 11}, {0, 8}, {41, 8}, {-3, 8}};
    for (const Case& k : cases) {
        SCOPED_TRACE("level " + std::to_string(k.level));
        // Each case gets a new world, so statics from the previous one are cleared first. The
        // level is chosen after that, so the reset cannot overwrite it.
        resetGameStatics();
        game::mainmanu::levelno = k.level;
        engine::World w;
        auto* ga = w.createEntity("RunState")->addComponent<GameAttribute>();
        w.step(1.0 / 60);
        EXPECT_FLOAT_EQ(ga->starterSpeed, k.speed);
        EXPECT_FLOAT_EQ(ga->speed, k.speed);
        EXPECT_EQ(GameAttribute::gameAttribute.get(), ga);
    }
    resetGameStatics();
}

TEST(GameAttributeBands, TheBandWritesTheStateNamedByS) {
    resetGameStatics();
    game::mainmanu::levelno = 25;
    engine::World w;
    auto* other = w.createEntity("Other")->addComponent<GameAttribute>();
    // Disabled so that it does not start itself and pick its own band; a 10 found in it must have
    // come from the other component.
    other->setEnabled(false);
    auto* ga = w.createEntity("RunState")->addComponent<GameAttribute>();
    ga->s = other;
    w.step(1.0 / 60);
    EXPECT_FLOAT_EQ(other->starterSpeed, 10);
    EXPECT_FLOAT_EQ(ga->starterSpeed, 8);
    EXPECT_FLOAT_EQ(ga->speed, 8) << "the run starts at its own starterSpeed";
    resetGameStatics();
}

class RunState : public RunWorld {};

TEST_F(RunState, StartFillsTheRunValuesAndSurvivesSceneLoads) {
    run->coin = 5;
    run->life = -2;
    // Set before the run state's first frame, to show that starting a run also lifts a freeze left
    // over from earlier.
    world.setTimeScale(0);
    frame();
    EXPECT_FLOAT_EQ(world.time().timeScale, 1);
    EXPECT_FLOAT_EQ(run->coin, 0);
    EXPECT_FLOAT_EQ(run->life, run->starterLife);
    EXPECT_TRUE(run->isPlaying);
    EXPECT_TRUE(runState->dontDestroyOnLoad());
}

TEST_F(RunState, ANewerRunStateReplacesTheSurvivingOne) {
    frame();
    engine::Entity* second = world.createEntity("RunState");
    auto* newer = second->addComponent<GameAttribute>();
    // The newer state starts in this frame and the older entity is destroyed, so the fixture's run
    // pointer must not be used below.
    frame();
    EXPECT_EQ(GameAttribute::gameAttribute.get(), newer);
    EXPECT_EQ(world.findByName("RunState"), second) << "the older one's entity is gone";
    std::vector<GameAttribute*> states;
    world.findComponents(states);
    EXPECT_EQ(states.size(), 1u);
}

TEST_F(RunState, PauseResumeAndResetWhilePaused) {
    spawnRunning();
    run->Pause(true);
    frame();
    EXPECT_TRUE(run->pause);
    EXPECT_FLOAT_EQ(world.time().timeScale, 0);
    run->Pause(false);
    EXPECT_FALSE(run->pause);
    EXPECT_FLOAT_EQ(world.time().timeScale, 1);

    run->Pause(true);
    // Resume clears the flag alone, while Pause(false) also sets the time scale back to 1. A
    // caller that uses Resume has to restore time itself.
    run->Resume();
    EXPECT_FALSE(run->pause);
    EXPECT_FLOAT_EQ(world.time().timeScale, 0) << "Resume leaves the time scale";

    run->Pause(true);
    frame();
    run->Reset();
    EXPECT_FALSE(run->pause);
    EXPECT_FLOAT_EQ(world.time().timeScale, 1);
    frames(10);
    EXPECT_GT(pos().z, -5) << "running again";
}

TEST_F(RunState, ResetBeforeTheTrackOrTheRunnerExistsDoesNothing) {
    frame();
    run->life = 0.5f;
    run->distance = 7;
    run->Reset(); // not loaded, no runner
    EXPECT_FLOAT_EQ(run->life, 0.5f);
    finishLoading();
    frame(); // cloned, but it has not started: no runner singleton yet
    // The runner is cloned in one frame and starts in the next. This check makes sure the Reset
    // below really falls into that gap.
    ASSERT_EQ(player(), nullptr);
    run->Reset();
    EXPECT_FLOAT_EQ(run->distance, 7);
    frame();
    run->Reset();
    EXPECT_FLOAT_EQ(run->distance, 0);
}

TEST_F(RunState, ResetKeepsCoinsAndLevelCountersAndClearsDistance) {
    spawnRunning();
    Item* coin = makeItem("Coin", Item::TypeItem::Coin, {5, 0, 5});
    // Lets the item start and become the singleton that Reset reaches; the level counters are set
    // afterwards.
    frame();
    Item::lifecount = 1;
    Item::coin_count = 4;
    run->coin = 12;
    run->distance = 40;
    run->Reset();
    EXPECT_FLOAT_EQ(run->coin, 12);
    EXPECT_FLOAT_EQ(run->distance, 0);
    EXPECT_EQ(Item::lifecount, 1);
    EXPECT_EQ(Item::coin_count, 4);
    EXPECT_FALSE(coin->itemActive) << "the item singleton was reset";
}

TEST_F(RunState, ASprintRunningAtResetNeverRestoresItsSpeed) {
    spawnRunning();
    Controller* c = player();
    c->Sprint(20, 2);
    c->Magnet(5);
    c->JumpDouble(5);
    c->Multiply(5);
    // Half a second in, so 1.5 s of the sprint are left when Reset is called.
    frames(30);
    EXPECT_FLOAT_EQ(run->speed, 20);
    run->Reset();
    EXPECT_FLOAT_EQ(run->speed, run->starterSpeed);
    EXPECT_FLOAT_EQ(c->timeSprint, 0);
    EXPECT_FLOAT_EQ(c->timeMagnet, 0);
    EXPECT_FLOAT_EQ(c->timeJump, 0);
    EXPECT_FLOAT_EQ(c->timeMultiply, 0);
    EXPECT_FALSE(c->isDoubleJump);
    EXPECT_FALSE(c->isMultiply);
    EXPECT_FALSE(c->magnet->activeSelf());
    EXPECT_EQ(c->runningRoutines(), 1) << "only the motion loop runs";
    // Well past the moment the sprint would have ended. A surviving countdown would have set the
    // speed to starterSpeed + speedAdd. Three seconds of running are also far too short for a ramp
    // step at 300.
    frames(180);
    EXPECT_FLOAT_EQ(run->speed, run->starterSpeed) << "three seconds later";
}

TEST_F(RunState, CountDistanceUsesTheSmoothedFrameTime) {
    frames(3);
    const float before = run->distance;
    // The argument is a speed that gets multiplied by the frame time, unlike the amount given to
    // AdvanceDistance, which is added as it is.
    run->CountDistance(10);
    EXPECT_NEAR(run->distance - before, 10 * world.time().smoothDeltaTime, 1e-6f);
}

} // namespace
