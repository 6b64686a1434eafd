// The runner on a flat fixture floor: spawn and start delay, lanes, jumps, quick descent, death,
// restart, keyboard and swipe commands, and frozen frames.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "game/player/CalculateAngle.h"
#include "tests/game/run/RunWorld.h"

namespace {

using namespace lrtest;
using engine::Key;

// Plays the runner through its life on a flat floor and checks lane, velocity, position, action,
// sounds and running routines after chosen frames. Input goes in as key, pad, stick or mouse
// events; the next frame turns it into one command in directInput, and the motion loop uses that
// for lanes, jumps and the quick descent. Most tests begin with spawnRunning, while those about
// loading and the delayed start step the frames themselves. Swipes depend on two pure functions,
// one for the angle and one for the classification, which are also tested without a world.
class Runner : public RunWorld {};

TEST_F(Runner, SpawnsOnceLoadedWaitsTwelveFramesThenRunsForward) {
    frames(5);
    EXPECT_EQ(player(), nullptr) << "no runner before the track has loaded";
    finishLoading();
    frame(); // the director sees the flag and clones the runner in this frame
    ASSERT_EQ(world.findWithTag("Player") != nullptr, true);
    EXPECT_EQ(camera->target.get(), world.findWithTag("Player"));
    frame(); // the runner's first frame: publishes itself and schedules its start
    ASSERT_NE(player(), nullptr);
    const float z0 = pos().z;
    // Eleven frames are 0.183 s, just short of the 0.2 s wait, so a start that came one frame
    // early would fail here.
    frames(11);
    EXPECT_EQ(motionLoops(), 0);
    EXPECT_FLOAT_EQ(pos().z, z0) << "the runner waits 0.2 s";
    frame(); // 12 frames = 0.2 s after its first frame
    EXPECT_EQ(motionLoops(), 1);
    frames(60);
    // Sixty frames are one second, so the distance is about the run speed itself. The tolerance
    // leaves room for a step more or less at the start.
    EXPECT_NEAR(pos().z - z0, run->speed * 60 * kDt, 0.2f);
    EXPECT_TRUE(mover()->isGrounded());
    EXPECT_EQ(anim()->animationState, Action::Run);
    frames(30);
    std::vector<Controller*> runners;
    world.findComponents(runners);
    EXPECT_EQ(runners.size(), 1u) << "the runner is cloned once per scene";
}

TEST_F(Runner, KeyAChangesLaneKeyWJumpsAndLands) {
    spawnRunning();
    tapKey(Key::A);
    EXPECT_EQ(player()->positionStand, Lane::Left);
    EXPECT_TRUE(inFrame("sound Step"));
    EXPECT_EQ(anim()->animationState, Action::TurnLeft);
    // One second is enough for the steering to close in on the left lane's centre at -1.8 and for
    // the turn to end.
    frames(60);
    EXPECT_NEAR(pos().x, -1.8f, 0.01f);
    EXPECT_EQ(anim()->animationState, Action::Run) << "the turn hands back to running";

    tapKey(Key::W);
    EXPECT_TRUE(inFrame("sound Jump"));
    EXPECT_EQ(anim()->animationState, Action::Jump);
    float apex = 0;
    int airborne = 0;
    // Counts the frames off the ground and stops at the first grounded frame after take-off.
    // Grounded frames before take-off do not end the loop, and 120 frames cap it if the runner
    // never lands.
    for (int i = 0; i < 120; ++i) {
        frame();
        apex = std::max(apex, pos().y);
        if (!mover()->isGrounded())
            ++airborne;
        else if (airborne > 0)
            break;
    }
    // jump 10 against gravity 30: apex 1.67, about 0.67 s in the air.
    EXPECT_NEAR(apex, 10.0f * 10.0f / (2 * 30.0f), 0.15f);
    EXPECT_NEAR(airborne * kDt, 2 * 10.0f / 30.0f, 0.1f);
    EXPECT_TRUE(mover()->isGrounded());
    frame();
    EXPECT_EQ(anim()->animationState, Action::Run);
}

TEST_F(Runner, DiesOnAnObstacleSlidesBackAndRestartsBehindTheStartLine) {
    spawnRunning();
    const glm::vec3 p = pos();
    // Three units ahead in the middle lane, where the runner stands, so it runs into the block
    // without any input.
    Item* block = makeItem("Block", Item::TypeItem::Obstacle, {0, 1.0f, p.z + 3});
    // One point is enough to bring life to 0 in a single hit.
    block->decreaseLife = 1;
    int hitFrame = -1;
    for (int i = 0; i < 60 && hitFrame < 0; ++i) {
        frame();
        if (inFrame("sound HitOBJ")) hitFrame = i;
    }
    ASSERT_GE(hitFrame, 0);
    EXPECT_FLOAT_EQ(run->life, 0);
    EXPECT_EQ(Item::lifecount, 2);
    EXPECT_TRUE(camera->shake);
    // Taken in the hit frame, before the motion loop reacts, so it is the point from which the
    // slide back is measured.
    const float zDeath = pos().z;
    frame(); // the motion loop sees the death: slide back, Dead, the director ends the run
    EXPECT_EQ(motionLoops(), 0);
    EXPECT_EQ(anim()->animationState, Action::Dead);
    EXPECT_FALSE(run->isPlaying);
    // Three seconds let the slide finish. It aims 0.5 back but stops within 0.05 of that, so the
    // runner ends between 0.45 and 0.5 behind.
    frames(180);
    // The slide eases in and stops within 0.05 of its end.
    EXPECT_LE(pos().z, zDeath - 0.45f);
    EXPECT_GT(pos().z, zDeath - 0.5f);
    EXPECT_EQ(player()->runningRoutines(engine::nameId("MoveBack")), 0);

    const float yBefore = pos().y;
    run->Reset();
    // The restarted motion loop takes its first step inside Reset.
    EXPECT_FLOAT_EQ(pos().x, 0);
    EXPECT_NEAR(pos().z, -5, run->speed * kDt + 1e-4f);
    EXPECT_NEAR(pos().y, yBefore, 0.01f) << "Reset keeps the height";
    EXPECT_EQ(motionLoops(), 1) << "restarts at once, without the 0.2 s delay";
    EXPECT_TRUE(run->isPlaying);
    EXPECT_FLOAT_EQ(run->life, run->starterLife);
    EXPECT_EQ(anim()->animationState, Action::Run);
    // Half a second of running proves that the restarted loop keeps moving and did not stop after
    // its first step.
    frames(30);
    EXPECT_GT(pos().z, -5);
}

TEST_F(Runner, LaneTableWithAirChangesAndTheOneFrameDelayOfTheXTarget) {
    spawnRunning();
    Controller* c = player();
    // One row of the lane table: the lane and command going in, whether the runner is on the
    // ground, then the lane, turn action and step sound expected. In the air the lane changes and
    // the step sounds, but no turn action starts.
    struct Case {
        Lane entry;
        Dir cmd;
        bool grounded;
        Lane lane;
        Action turn; // Null: the action is left alone
        bool step;
    };
    const Case cases[] = {
        {Lane::Middle, Dir::Left, true, Lane::Left, Action::TurnLeft, true},
        {Lane::Middle, Dir::Right, true, Lane::Right, Action::TurnRight, true},
        {Lane::Left, Dir::Right, true, Lane::Middle, Action::TurnRight, true},
        {Lane::Right, Dir::Left, true, Lane::Middle, Action::TurnLeft, true},
        {Lane::Left, Dir::Left, true, Lane::Left, Action::Null, false},
        {Lane::Right, Dir::Right, true, Lane::Right, Action::Null, false},
        {Lane::Middle, Dir::Up, true, Lane::Middle, Action::Null, false},
        {Lane::Middle, Dir::Null, true, Lane::Middle, Action::Null, false},
        {Lane::Middle, Dir::Left, false, Lane::Left, Action::Null, true},
        {Lane::Right, Dir::Left, false, Lane::Middle, Action::Null, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("entry " + std::to_string(int(k.entry)) + " cmd " + std::to_string(int(k.cmd)) +
                     (k.grounded ? " grounded" : " airborne"));
        // Park the runner on the floor (grounded) or above it (airborne), at the entry lane's centre.
        c->transform().setPosition({Controller::LaneX(k.entry), k.grounded ? 0.0f : 2.0f, 10});
        // The grounded state comes from the last move, so it has to be refreshed after the
        // teleport: a small push down touches the floor, and a zero move at height 2 finds none.
        mover()->move({0, k.grounded ? -0.1f : 0.0f, 0});
        ASSERT_EQ(mover()->isGrounded(), k.grounded);
        c->positionStand = k.entry;
        // Set by hand and followed by a direct call to CheckLane, so no frame runs in between and
        // overwrites the command.
        c->directInput = k.cmd;
        // Null marks the action as untouched, so a row that expects Null fails if a turn was
        // started.
        anim()->animationState = Action::Null;
        // Emptied so that the first event found below can only come from this call.
        world.events().clear();
        c->CheckLane();
        EXPECT_EQ(c->positionStand, k.lane);
        EXPECT_EQ(anim()->animationState, k.turn);
        const bool stepped = !world.events().events().empty() && world.events().events()[0] == "sound Step";
        EXPECT_EQ(stepped, k.step);
        EXPECT_FLOAT_EQ(pos().x, Controller::LaneX(k.entry)) << "this frame still steers to the entry lane";
        c->directInput = Dir::Null;
        // The second call has no command, so a change in x comes from the lane stored by the first
        // call.
        c->CheckLane();
        if (k.lane != k.entry) {
            EXPECT_NE(pos().x, Controller::LaneX(k.entry)) << "the next frame steers to the new lane";
        }
    }
}

TEST_F(Runner, SecondJumpIsArmedOnlyByAGroundJumpDuringTheDoubleJump) {
    spawnRunning();
    Controller* c = player();
    // A jump without the power-up, then Up in the air: nothing.
    tapKey(Key::W);
    EXPECT_FALSE(c->jumpSecond);
    frames(5);
    // The velocity just before the press; what the frame adds to it shows whether the press
    // counted.
    const float vy = c->moveDir.y;
    tapKey(Key::W);
    // Gravity alone takes 30 / 60 = 0.5 off the velocity in one frame. A second jump would add
    // 11.5 on top of that.
    EXPECT_NEAR(c->moveDir.y, vy - 30 * kDt, 1e-3f) << "an Up without a second jump does nothing";
    // The power-up picked up in mid-air gives no second jump in this airborne phase.
    c->JumpDouble(10);
    frames(2);
    tapKey(Key::W);
    EXPECT_NE(anim()->animationState, Action::JumpSecond);
    // Waits for the landing, at most two seconds; the assertion after it catches a runner that is
    // still in the air.
    for (int i = 0; i < 120 && !mover()->isGrounded(); ++i) frame();
    ASSERT_TRUE(mover()->isGrounded());
    frame();

    // A ground jump while it runs arms it; an unused second jump outlives landing and the power-up.
    tapKey(Key::W);
    EXPECT_TRUE(c->jumpSecond);
    for (int i = 0; i < 120 && !mover()->isGrounded(); ++i) frame();
    c->JumpDouble(0); // ends at once
    EXPECT_FALSE(c->isDoubleJump);
    frames(10);
    EXPECT_TRUE(c->jumpSecond);
    tapKey(Key::W); // a plain ground jump now; the second jump is still there for the air
    // The runner has to be off the ground again, or the next Up would be another ground jump.
    frames(3);
    const float before = c->moveDir.y;
    tapKey(Key::W);
    EXPECT_FALSE(c->jumpSecond);
    EXPECT_EQ(anim()->animationState, Action::JumpSecond);
    // The net change in this frame is 11.5 - 0.5 = +11. The push is added to the current velocity
    // and does not replace it, so a late second jump rises less than an early one.
    EXPECT_NEAR(c->moveDir.y, before + 1.15f * 10 - 30 * kDt, 1e-3f) << "added to the falling velocity";
    EXPECT_FALSE(inFrame("sound Jump")) << "the second jump is silent";
}

TEST_F(Runner, DownInTheAirDescendsQuicklyAndRolls) {
    spawnRunning();
    Controller* c = player();
    tapKey(Key::W);
    frames(3);
    const float vy = c->moveDir.y;
    tapKey(Key::S);
    // Down takes 3 * 10 = 30 off the velocity at once and gravity another 0.5, so the frame
    // changes it by -30.5.
    EXPECT_NEAR(c->moveDir.y, vy - 3 * 10 - 30 * kDt, 1e-3f);
    EXPECT_EQ(anim()->animationState, Action::Roll);
    EXPECT_TRUE(inFrame("sound Roll"));
}

TEST_F(Runner, DeathInTheAirKeepsTheHeightAndSlidesBack) {
    spawnRunning();
    tapKey(Key::W);
    frames(8);
    ASSERT_FALSE(mover()->isGrounded());
    // Setting life directly brings death at this exact height, with no obstacle needed.
    run->life = 0;
    // Read before the next frame: the height has to match it afterwards, so not even the frame
    // that notices the death may apply gravity.
    const glm::vec3 atDeath = pos();
    frame();
    frames(200);
    EXPECT_FLOAT_EQ(pos().y, atDeath.y) << "no gravity after death";
    EXPECT_LE(pos().z, atDeath.z - 0.45f);
    EXPECT_GT(pos().z, atDeath.z - 0.5f);
    EXPECT_FALSE(run->isPlaying);
}

// The lane step only steers x and the death slide only moves z: the other axes keep their exact
// values, frame after frame, wherever the runner stands.
TEST_F(Runner, LaneSteeringAndTheDeathSlideLeaveTheOtherAxesExactlyAlone) {
    spawnRunning();
    Controller* c = player();
    c->directInput = Dir::Null;
    c->positionStand = Lane::Right;
    // Each round uses another position with awkward fractions, and y and z are compared exactly. A
    // step that moved those axes by a computed difference of zero length could pass at round
    // numbers and still drift by a rounding error here.
    for (int i = 0; i < 200; ++i) {
        const glm::vec3 at{0.37f + 0.011f * i, 1.3f + 0.173f * i, 10.37f + 1.13f * i};
        c->transform().setPosition(at);
        c->CheckLane();
        ASSERT_EQ(pos().y, at.y) << "step " << i;
        ASSERT_EQ(pos().z, at.z) << "step " << i;
    }

    c->transform().setPosition({-1.8f, 2.173f, 40.37f});
    // Refreshes the mover at its new place in the air before the death, as the lane table does for
    // its airborne rows.
    mover()->move({0, 0, 0});
    run->life = 0;
    frame();
    // The slide has to be running, or the loop below would pass on a runner that simply stands
    // still.
    ASSERT_GT(player()->runningRoutines(engine::nameId("MoveBack")), 0);
    for (int i = 0; i < 60; ++i) {
        frame();
        ASSERT_EQ(pos().x, -1.8f) << "frame " << i;
        ASSERT_EQ(pos().y, 2.173f) << "frame " << i;
    }
}

TEST_F(Runner, ResetRightAfterTheSpawnNeverGivesTwoMotionLoops) {
    finishLoading();
    frames(2); // cloned, then its first frame: WaitStart is pending
    ASSERT_NE(player(), nullptr);
    // Pauses the run while the delayed start is still waiting, then resets it, which starts a
    // motion loop at once.
    run->Pause(true);
    frames(3);
    run->Reset();
    EXPECT_EQ(motionLoops(), 1);
    // Thirty frames outlast the 0.2 s wait, so a delayed start that survived the reset would have
    // added its loop by now.
    frames(30);
    EXPECT_EQ(motionLoops(), 1) << "the pending start was cancelled";
}

TEST_F(Runner, KeyboardIsEdgeTriggered) {
    spawnRunning();
    Controller* c = player();
    // Holding A gives Left once.
    input.keyEvent(Key::A, true);
    frame();
    EXPECT_EQ(c->positionStand, Lane::Left);
    frame();
    // The key is still down in this frame; a held key must not repeat the command.
    EXPECT_EQ(c->directInput, Dir::Null);
    frames(5);
    EXPECT_EQ(c->directInput, Dir::Null);
    // Released and pressed again: Left again (from the left lane: no move, still the command).
    input.keyEvent(Key::A, false);
    frame();
    input.keyEvent(Key::A, true);
    frame();
    EXPECT_EQ(c->directInput, Dir::Left);
    input.keyEvent(Key::A, false);
    // Gives the lane change half a second to settle before the next check puts the runner back in
    // the middle lane.
    frames(30);
    // A and D in the same frame: A wins.
    c->positionStand = Lane::Middle;
    input.keyEvent(Key::A, true);
    input.keyEvent(Key::D, true);
    frame();
    EXPECT_EQ(c->directInput, Dir::Left);
    input.keyEvent(Key::A, false);
    input.keyEvent(Key::D, false);
    frames(30);
    // A press and release between two frames still counts.
    c->positionStand = Lane::Middle;
    input.keyEvent(Key::D, true);
    input.keyEvent(Key::D, false);
    // The key is already up again when this frame reads the input, so the press has to be
    // remembered and not just the current state.
    frame();
    EXPECT_EQ(c->directInput, Dir::Right);
    EXPECT_EQ(c->positionStand, Lane::Right);
}

// Every command's other inputs (arrows, space, d-pad, stick, face buttons) follow the same order
// and the same one-command-per-press rule as the letters.
TEST_F(Runner, ArrowsSpaceAndGamepadGiveTheLetterCommandsOncePerPress) {
    using engine::PadButton;
    spawnRunning();
    Controller* c = player();
    // One input to try: press(true) pushes it and press(false) lets it go, which gives keys,
    // buttons and the stick the same form.
    struct Case {
        const char* name;
        std::function<void(bool)> press;
        Dir expected;
    };
    // The stick rows carry a second, smaller component on purpose. The larger axis decides: (0.7,
    // -0.6) is Right and (-0.3, -1.0) is Down.
    const Case cases[] = {
        {"left arrow", [&](bool d) { input.keyEvent(Key::Left, d); }, Dir::Left},
        {"right arrow", [&](bool d) { input.keyEvent(Key::Right, d); }, Dir::Right},
        {"up arrow", [&](bool d) { input.keyEvent(Key::Up, d); }, Dir::Up},
        {"down arrow", [&](bool d) { input.keyEvent(Key::Down, d); }, Dir::Down},
        {"space", [&](bool d) { input.keyEvent(Key::Space, d); }, Dir::Up},
        {"d-pad left", [&](bool d) { input.padButton(PadButton::DpadLeft, d); }, Dir::Left},
        {"d-pad right", [&](bool d) { input.padButton(PadButton::DpadRight, d); }, Dir::Right},
        {"d-pad up", [&](bool d) { input.padButton(PadButton::DpadUp, d); }, Dir::Up},
        {"d-pad down", [&](bool d) { input.padButton(PadButton::DpadDown, d); }, Dir::Down},
        {"south", [&](bool d) { input.padButton(PadButton::South, d); }, Dir::Up},
        {"east", [&](bool d) { input.padButton(PadButton::East, d); }, Dir::Down},
        {"stick left", [&](bool d) { input.padStickMove(d ? glm::vec2(-0.9f, 0.2f) : glm::vec2(0)); }, Dir::Left},
        {"stick right", [&](bool d) { input.padStickMove(d ? glm::vec2(0.7f, -0.6f) : glm::vec2(0)); }, Dir::Right},
        {"stick up", [&](bool d) { input.padStickMove(d ? glm::vec2(0.1f, 0.8f) : glm::vec2(0)); }, Dir::Up},
        {"stick down", [&](bool d) { input.padStickMove(d ? glm::vec2(-0.3f, -1.0f) : glm::vec2(0)); }, Dir::Down},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        frames(60); // back on the ground, in any lane
        c->positionStand = Lane::Middle;
        k.press(true);
        frame();
        EXPECT_EQ(c->directInput, k.expected);
        frames(3);
        // The input is still held after three more frames, so this catches a command that repeats
        // as well as one that is not cleared.
        EXPECT_EQ(c->directInput, Dir::Null) << "held: one command per press";
        k.press(false);
        // Letting go is not a command of its own.
        frame();
        EXPECT_EQ(c->directInput, Dir::Null);
    }
    // The same order as the letters: left before right before up before down.
    frames(60);
    c->positionStand = Lane::Middle;
    input.keyEvent(Key::Right, true);
    input.padButton(PadButton::DpadLeft, true);
    // Left wins although it comes from the d-pad and Right from the keyboard, so the order holds
    // across devices and not just within one.
    frame();
    EXPECT_EQ(c->directInput, Dir::Left);
    input.keyEvent(Key::Right, false);
    input.padButton(PadButton::DpadLeft, false);
    frames(60);
    input.keyEvent(Key::Down, true);
    input.keyEvent(Key::Space, true);
    frame();
    // Up comes before Down in the order, so Space beats the down arrow.
    EXPECT_EQ(c->directInput, Dir::Up);
    input.keyEvent(Key::Down, false);
    input.keyEvent(Key::Space, false);
}

// A stick push counts once until the stick comes back near the centre; drifting around half way
// never gives a second command.
TEST_F(Runner, StickPushCountsOnceUntilItReturnsToTheCentre) {
    spawnRunning();
    Controller* c = player();
    // Starting on the right leaves room for two moves to the left, so a wrong second command would
    // show in the lane as well.
    c->positionStand = Lane::Right;
    input.padStickMove({-0.8f, 0});
    frame();
    EXPECT_EQ(c->directInput, Dir::Left);
    // These positions move back and forth but stay at 0.3 or further from the centre, so the push
    // still counts as the same one, even when it grows again from -0.3 to -0.9.
    for (float x : {-0.45f, -0.6f, -0.3f, -0.9f}) {
        input.padStickMove({x, 0});
        frame();
        EXPECT_EQ(c->directInput, Dir::Null) << x;
    }
    EXPECT_EQ(c->positionStand, Lane::Middle);
    // Not exactly centred, yet near enough to arm the stick again; the next push to -0.8 is then a
    // new command.
    input.padStickMove({-0.1f, 0.1f});
    frame();
    input.padStickMove({-0.8f, 0});
    frame();
    EXPECT_EQ(c->directInput, Dir::Left);
    EXPECT_EQ(c->positionStand, Lane::Left);
    input.padStickMove({0, 0});
    frame();
}

TEST_F(Runner, FrozenFramesReadNoInputAndReplayNothing) {
    spawnRunning();
    Controller* c = player();
    world.setTimeScale(0); // a level-end panel: time frozen, run still "playing"
    frame();
    // Pressed and released within the freeze, as is the mouse button below, so a stored press
    // could come back when time runs again.
    input.keyEvent(Key::A, true);
    frame();
    EXPECT_EQ(c->directInput, Dir::Null);
    input.keyEvent(Key::A, false);
    input.mouseButton(0, true, {600, 300});
    frame();
    input.mouseButton(0, false, {600, 300});
    frame();
    world.setTimeScale(1);
    frame();
    // The first running frame is where a remembered press would turn into a command; the frames
    // after it give a late one time to move the runner.
    frames(5);
    EXPECT_EQ(c->positionStand, Lane::Middle) << "nothing pressed during the freeze acts afterwards";
    EXPECT_FALSE(c->activeInput);
}

// A plain slope would divide by zero for a vertical line and have no value for equal points; these
// cases must give 90, -90 and 0. The angle is that of the slope, so opposite directions share it:
// (-25, -30) gives 50.194, the same as (25, 30). A caller has to look at the offsets as well.
TEST(CalculateAngle, VerticalLinesAndEqualPointsGiveNumbers) {
    using game::CalculateAngle;
    EXPECT_FLOAT_EQ(CalculateAngle::GetAngle({5, 5, 0}, {5, 50, 0}), 90);
    EXPECT_FLOAT_EQ(CalculateAngle::GetAngle({5, 50, 0}, {5, 5, 0}), -90);
    EXPECT_FLOAT_EQ(CalculateAngle::GetAngle({5, 5, 0}, {5, 5, 0}), 0);
    EXPECT_NEAR(CalculateAngle::GetAngle({0, 0, 0}, {-25, -30, 0}), 50.194f, 1e-3f) << "down-left is positive";
    EXPECT_FLOAT_EQ(CalculateAngle::RadToDegree(3.1415927f), 180);
}

// Every row of the classification, by pointer offset from the anchor.
TEST(Swipe, ClassificationTable) {
    // The offset of the pointer from the anchor, the command expected, and a note that names the
    // row when it fails.
    struct Case {
        float dx, dy;
        Dir expected;
        const char* why;
    };
    // More than 20 to the side, the angle decides: below 45 either way it is Left or Right, and
    // from 45 on it is Up or Down by the sign of dy. Up to 20 to the side, only a dy beyond 20
    // counts. So (21, 200) and (20, 200) both give Up, by different branches.
    const Case cases[] = {
        {25, 5, Dir::Right, "right, shallow (11.3)"},
        {25, 30, Dir::Up, "right, steep up (50.2)"},
        {25, -30, Dir::Down, "right, steep down (-50.2)"},
        {25, 25, Dir::Up, "right at exactly 45"},
        {25, -25, Dir::Down, "right at exactly -45"},
        {-25, 5, Dir::Left, "left, shallow"},
        {-25, -30, Dir::Down, "left, steep down (50.2)"},
        {-25, 30, Dir::Up, "left, steep up (-50.2)"},
        {-25, 25, Dir::Up, "left at exactly -45"},
        {-25, -25, Dir::Down, "left at exactly 45"},
        {20, 0, Dir::Null, "exactly 20 right is not past the threshold"},
        {-20, 0, Dir::Null, "exactly 20 left"},
        {1, 60, Dir::Up, "up, a pixel right (89.05)"},
        {-1, 60, Dir::Up, "up, a pixel left (-89.05)"},
        {-5, 60, Dir::Up, "up, a little left (-85.2)"},
        {0, 60, Dir::Up, "straight up, dx 0"},
        {0, 500, Dir::Up, "straight up, long"},
        {1, -60, Dir::Down, "down, a pixel right (-89.05)"},
        {5, -60, Dir::Down, "down, a little right (-85.2)"},
        {-1, -60, Dir::Down, "down, a pixel left (89.05)"},
        {-5, -60, Dir::Down, "down, a little left (85.2)"},
        {0, -60, Dir::Down, "straight down"},
        {20, 21, Dir::Up, "20 right, 21 up: vertical group"},
        {-20, -21, Dir::Down, "20 left, 21 down: vertical group"},
        {20, 200, Dir::Up, "20 right, steep up"},
        {0, -20, Dir::Null, "exactly 20 down"},
        {21, 200, Dir::Up, "past 20 right the angle decides: steep up"},
        {-21, 200, Dir::Up, "past 20 left the angle decides: steep up"},
        {0, 20, Dir::Null, "exactly 20 up"},
        {10, 10, Dir::Null, "too short"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        // Uses the real angle function with an anchor away from the origin, so the two functions
        // are checked together and a change of sign in one shows here.
        const float angle = game::CalculateAngle::GetAngle({100, 100, 0}, {100 + k.dx, 100 + k.dy, 0});
        EXPECT_EQ(Controller::ClassifySwipe(k.dx, k.dy, angle), k.expected);
    }
}

TEST_F(Runner, OneSwipeGivesOneCommandForOneFrame) {
    spawnRunning();
    Controller* c = player();
    c->positionStand = Lane::Left;
    // The press sets the anchor at (600, 300); the moves below are measured from there.
    input.mouseButton(0, true, {600, 300});
    frame();
    EXPECT_TRUE(c->activeInput);
    input.mouseMove({615, 302});
    frame();
    EXPECT_EQ(c->directInput, Dir::Null) << "15 px is not a swipe yet";
    // The offset is now (30, 5): past 20 to the right at about 9.5 degrees, so it is Right.
    input.mouseMove({630, 305});
    frame();
    EXPECT_EQ(c->directInput, Dir::Right);
    EXPECT_EQ(c->positionStand, Lane::Middle);
    // The finger goes on to 100 px from the anchor, far enough for another swipe, but this touch
    // has already given its command.
    input.mouseMove({700, 305});
    frame();
    EXPECT_EQ(c->directInput, Dir::Null);
    input.mouseMove({900, 310});
    frames(3);
    EXPECT_EQ(c->positionStand, Lane::Middle) << "one lane per touch";
    // Releasing ends the touch: activeInput is cleared and the release adds no command.
    input.mouseButton(0, false, {900, 310});
    frame();
    EXPECT_FALSE(c->activeInput);
    EXPECT_EQ(c->directInput, Dir::Null);
}

} // namespace
