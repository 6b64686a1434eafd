// The runner's animation actions: roll flag, second jump clip, run clip speed, hand-overs.
#include <gtest/gtest.h>

#include "tests/game/run/RunWorld.h"

namespace {

using namespace lrtest;

// Drives the runner with key presses and direct changes to the run state, then checks which action
// is current and which clip plays, at what speed and weight. Actions end by themselves near the
// end of their clip and hand over: a roll goes to the run, a jump to the air loop, and the air
// loop to the run on landing. Tests therefore step frames until the action changes, with a cap
// that stops a stuck action from hanging the loop.
class Animation : public RunWorld {};

TEST_F(Animation, RollHoldsTheRollFlagUntilNinetyFivePercent) {
    spawnRunning();
    Controller* c = player();
    tapKey(engine::Key::S); // the motion loop sets Roll in this frame
    EXPECT_EQ(anim()->animationState, Action::Roll);
    EXPECT_FALSE(c->isRoll);
    frame(); // first Roll frame
    EXPECT_TRUE(c->isRoll);
    // Starts at 1 because the first Roll frame has already been stepped above.
    int rollFrames = 1;
    while (c->isRoll && rollFrames < 200) {
        frame();
        ++rollFrames;
    }
    // 0.9 s clip: the flag holds for 0.855 s, about 52 frames; it drops on the frame past 0.95.
    EXPECT_NEAR(rollFrames, 0.95 * 0.9 / kDt + 1, 2);
    EXPECT_GT(clips()->normalizedTime("Roll"), 0.95f);
    EXPECT_EQ(anim()->animationState, Action::Run);
}

TEST_F(Animation, ARollCutShortKeepsItsLastFlag) {
    spawnRunning();
    Controller* c = player();
    tapKey(engine::Key::S);
    frames(10);
    ASSERT_TRUE(c->isRoll);
    tapKey(engine::Key::W); // the jump replaces the roll
    frames(5);
    EXPECT_NE(anim()->animationState, Action::Roll);
    EXPECT_TRUE(c->isRoll) << "nothing but the roll action clears it";
}

TEST_F(Animation, SecondJumpPlaysTheRollClipThenTheAirLoop) {
    spawnRunning();
    Controller* c = player();
    // The double jump has to be active before the ground jump, because that jump arms the second
    // one.
    c->JumpDouble(10);
    tapKey(engine::Key::W);
    frames(4);
    tapKey(engine::Key::W);
    ASSERT_EQ(anim()->animationState, Action::JumpSecond);
    frame();
    EXPECT_TRUE(clips()->isPlaying("Roll"));
    EXPECT_FALSE(clips()->isPlaying("JumpUp"));
    EXPECT_FALSE(c->isRoll) << "the second jump is not a roll";
    bool looped = false;
    // JumpDown is checked in each frame up to the hand-over, since a clip that played for a moment
    // would not show at the end.
    for (int i = 0; i < 120 && !looped; ++i) {
        frame();
        looped = anim()->animationState == Action::JumpLoop;
        EXPECT_FALSE(clips()->isPlaying("JumpDown"));
    }
    EXPECT_TRUE(looped);
    frame();
    EXPECT_GT(clips()->weight("JumpLoop"), 0);
}

TEST_F(Animation, RunClipSpeedFollowsTheRunSpeed) {
    // Set on the template, because the runner is cloned from it at the spawn.
    playerTemplate->getComponent<AnimationManager>()->run.speedAnimation = 1.25f;
    spawnRunning();
    frame();
    EXPECT_FLOAT_EQ(anim()->default_Speed_Run, run->starterSpeed);
    EXPECT_FLOAT_EQ(anim()->speed_Run, 1.25f) << "at the starting speed: exactly speedAnimation";
    EXPECT_FLOAT_EQ(clips()->speed("Run"), 1.25f);
    // Twice the reference speed gives 1.25 * 2 = 2.5.
    run->speed = run->starterSpeed * 2;
    frame();
    EXPECT_FLOAT_EQ(clips()->speed("Run"), 2.5f);
    anim()->default_Speed_Run = 0;
    frame();
    EXPECT_FLOAT_EQ(anim()->speed_Run, 1.25f) << "no reference speed: ratio 1";
}

TEST_F(Animation, DeadStaysUntilTheReset) {
    spawnRunning();
    run->life = 0;
    frames(120);
    EXPECT_EQ(anim()->animationState, Action::Dead);
    EXPECT_TRUE(clips()->isPlaying("Dead"));
    run->Reset();
    EXPECT_EQ(anim()->animationState, Action::Run);
}

TEST_F(Animation, TheJumpHandsOverToTheAirLoopAndLandsInRun) {
    spawnRunning();
    tapKey(engine::Key::W);
    EXPECT_EQ(anim()->animationState, Action::Jump);
    int toLoop = 0;
    while (anim()->animationState == Action::Jump && toLoop < 100) {
        frame();
        ++toLoop;
    }
    EXPECT_EQ(anim()->animationState, Action::JumpLoop);
    // 95 percent of the 0.3 s clip is 0.285 s, about 17 frames, plus the one that passes the mark.
    EXPECT_NEAR(toLoop, 0.95 * 0.3 / kDt + 1, 2);
    // toLoop keeps counting from the jump, so 200 caps both phases together.
    while (anim()->animationState == Action::JumpLoop && toLoop < 200) {
        frame();
        ++toLoop;
    }
    EXPECT_EQ(anim()->animationState, Action::Run);
    EXPECT_TRUE(mover()->isGrounded());
}

} // namespace
