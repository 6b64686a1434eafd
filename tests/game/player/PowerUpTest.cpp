// The four power-up countdowns: restart replaces the time, ends in scaled time, the sprint's end speed.
#include <gtest/gtest.h>

#include "tests/game/run/RunWorld.h"

namespace {

using namespace lrtest;

// Starts power-ups by calling the Controller directly, steps a counted number of 1/60 s frames,
// then reads the countdown fields, flags and run speed back. spawnRunning() has to come first in a
// test, because player() is null until the runner has started.
class PowerUps : public RunWorld {};

TEST_F(PowerUps, ASecondPickupRestartsWithTheNewTime) {
    spawnRunning();
    Controller* c = player();
    c->Magnet(5);
    EXPECT_TRUE(c->magnet->activeSelf());
    frames(120); // 2 s: 3 s left
    EXPECT_NEAR(c->timeMagnet, 3, 0.02f);
    c->Magnet(5);
    // The countdown's first step runs at once and takes this frame's time.
    EXPECT_FLOAT_EQ(c->timeMagnet, 5 - float(kDt)) << "replaced, not added";
    EXPECT_EQ(c->runningRoutines(engine::nameId("CancleMagnet")), 1);
    // The restart frame plus 295 more use 296/60 = 4.93 s of the 5, so the magnet is still on; ten
    // more frames go past the end.
    frames(295);
    EXPECT_TRUE(c->magnet->activeSelf());
    frames(10);
    EXPECT_FALSE(c->magnet->activeSelf()) << "about 5 s after the second pickup";
    EXPECT_EQ(c->runningRoutines(engine::nameId("CancleMagnet")), 0);
}

TEST_F(PowerUps, ATimeOfZeroOrLessEndsAtOnce) {
    spawnRunning();
    Controller* c = player();
    c->JumpDouble(0);
    c->Multiply(-1);
    c->Magnet(0);
    c->Sprint(20, 0);
    EXPECT_FALSE(c->isDoubleJump);
    EXPECT_FALSE(c->isMultiply);
    EXPECT_FALSE(c->magnet->activeSelf());
    EXPECT_FLOAT_EQ(run->speed, run->starterSpeed + gc->speedAdd) << "the sprint end formula, at once";
    EXPECT_EQ(c->runningRoutines(), 1);
}

TEST_F(PowerUps, SprintEndRestoresTheRampedSpeed) {
    spawnRunning();
    Controller* c = player();
    struct Case {
        float starter;
        int steps;
        float expected;
    };
    // The end speed is starter + speedAdd * (steps + 1): 9 + 0.5 * 5 = 11.5 for four steps, and 9
    // + 0.5 * 31 = 24.5 for thirty, which is above the ramp's cap of 20.
    for (Case k : {Case{9, 4, 11.5f}, Case{9, 30, 24.5f}, Case{9, 0, 9.5f}}) {
        SCOPED_TRACE(k.steps);
        run->starterSpeed = k.starter;
        gc->countAddSpeed = k.steps;
        c->Sprint(20, 0.5f);
        EXPECT_FLOAT_EQ(run->speed, 20);
        EXPECT_GT(c->timeSprint, 0);
        frames(40);
        EXPECT_FLOAT_EQ(run->speed, k.expected) << "not capped by the sprint end";
    }
}

TEST_F(PowerUps, CountdownsFreezeWithTime) {
    spawnRunning();
    Controller* c = player();
    c->Sprint(20, 4);
    c->Magnet(4);
    c->JumpDouble(4);
    c->Multiply(4);
    frames(6);
    world.setTimeScale(0);
    frame();
    const float t[4] = {c->timeSprint, c->timeMagnet, c->timeJump, c->timeMultiply};
    // 300 frames are 5 s, longer than the 4 s countdowns, so one that ran on unscaled time would
    // be over by now.
    frames(300);
    EXPECT_FLOAT_EQ(c->timeSprint, t[0]);
    EXPECT_FLOAT_EQ(c->timeMagnet, t[1]);
    EXPECT_FLOAT_EQ(c->timeJump, t[2]);
    EXPECT_FLOAT_EQ(c->timeMultiply, t[3]);
    EXPECT_TRUE(c->isDoubleJump);
}

TEST_F(PowerUps, CountdownsOutliveTheRunnersDeath) {
    spawnRunning();
    Controller* c = player();
    c->JumpDouble(1);
    run->life = 0;
    frames(70);
    EXPECT_FALSE(c->isDoubleJump);
    EXPECT_LE(c->timeJump, 0);
}

} // namespace
