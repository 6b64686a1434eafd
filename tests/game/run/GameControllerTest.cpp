// The run director: waiting for the track, the single spawn, the distance and speed ramp, run end.
#include <gtest/gtest.h>

#include "tests/game/run/RunWorld.h"

namespace {

using namespace lrtest;

// Follows the director from waiting to run end. Once the loading flag is set it clones the runner
// and hands it to the camera, and a frame later its distance routine starts. That routine feeds
// the ramp, which the tests also call directly through AdvanceDistance. Death and Reset differ in
// what they clear, so the last two tests check the ramp counters after each.
class Director : public RunWorld {};

TEST_F(Director, ATrackLoadedBeforeTheDirectorStartsSpawnsInItsFirstFrame) {
    finishLoading();
    frame();
    EXPECT_NE(world.findWithTag("Player"), nullptr);
    EXPECT_EQ(GameController::instace.get(), gc);
    EXPECT_TRUE(gc->calOnGUI != nullptr);
}

TEST_F(Director, WaitsForTheLoadingFlagThenSpawnsOnce) {
    frames(20);
    EXPECT_EQ(world.findWithTag("Player"), nullptr);
    finishLoading();
    frame();
    engine::Entity* p = world.findWithTag("Player");
    ASSERT_NE(p, nullptr);
    // Exact equality holds because the clone has not started yet and so has not moved.
    EXPECT_EQ(p->transform().position(), gc->posStart);
    EXPECT_EQ(camera->target.get(), p);
    EXPECT_EQ(gc->runningRoutines(engine::nameId("UpdatePerDistance")), 0);
    frame();
    EXPECT_EQ(gc->runningRoutines(engine::nameId("UpdatePerDistance")), 1) << "one frame after the clone";
    frames(30);
    std::vector<Controller*> runners;
    world.findComponents(runners);
    EXPECT_EQ(runners.size(), 1u);
}

TEST_F(Director, RampSteps) {
    // Starts the director without a loaded track. No runner exists, so nothing but the direct
    // calls below changes the distance.
    frame();
    struct Case {
        float speed, distanceCheck, amount;
        float speedAfter, checkAfter;
        int steps;
        const char* why;
    };
    const Case cases[] = {
        {9, 299.9f, 10, 9.5f, 0, 1, "the excess beyond 300 is dropped, not carried"},
        {9, 100, 10, 9, 110, 0, "below the threshold"},
        {9, 290, 10, 9.5f, 0, 1, "exactly at the threshold"},
        {19.8f, 299, 5, 20, 0, 1, "the cap, not 20.3"},
        {20, 299, 5, 20, 0, 1, "at the cap the step still counts"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        run->speed = k.speed;
        run->distance = 0;
        gc->distanceCheck = k.distanceCheck;
        // Starting from 3 shows that a step adds to the counter rather than setting it.
        gc->countAddSpeed = 3;
        gc->AdvanceDistance(k.amount);
        EXPECT_FLOAT_EQ(run->speed, k.speedAfter);
        EXPECT_FLOAT_EQ(gc->distanceCheck, k.checkAfter);
        EXPECT_EQ(gc->countAddSpeed, 3 + k.steps);
        EXPECT_FLOAT_EQ(run->distance, k.amount);
    }
}

TEST_F(Director, DistanceAdvancesOnlyWhilePlayingPastTheStartLine) {
    // Past z = 0, so distance counts from the first running frame.
    gc->posStart = {0, 0, 1};
    spawnRunning();
    float d = run->distance;
    frames(10);
    EXPECT_NEAR(run->distance - d, 10 * run->speed * kDt, 1e-3f);

    run->Pause(true);
    // Taken with no frame in between: the pause flag stops the count at once. A bare time scale of
    // 0, tested next, is given one frame to take effect first.
    d = run->distance;
    frames(10);
    EXPECT_FLOAT_EQ(run->distance, d) << "paused";
    run->Pause(false);
    frame();

    world.setTimeScale(0);
    frame();
    d = run->distance;
    frames(10);
    EXPECT_FLOAT_EQ(run->distance, d) << "time frozen";
    world.setTimeScale(1);
    frame();

    // After a restart the runner stands at z = -5: nothing counts until it crosses z = 0.
    run->Reset();
    d = run->distance;
    const float check = gc->distanceCheck;
    int frozenFrames = 0;
    while (pos().z <= 0) {
        frame();
        ++frozenFrames;
        // Checked again after the frame because the one that crosses z = 0 may already count. At a
        // speed of 9 the 5 units take about 33 frames, hence the lower bound of 30 below.
        if (pos().z <= 0) {
            EXPECT_FLOAT_EQ(run->distance, d);
            EXPECT_FLOAT_EQ(gc->distanceCheck, check);
        }
    }
    EXPECT_GT(frozenFrames, 30);
    frames(5);
    EXPECT_GT(run->distance, d);
}

TEST_F(Director, ARestartWithoutADeathKeepsTheRampCounters) {
    spawnRunning();
    // The kept counter still matters after the restart: it enters the sprint's end speed, where
    // four steps add 0.5 * 5 = 2.5 to the starting speed.
    gc->countAddSpeed = 4;
    gc->distanceCheck = 120;
    run->Reset();
    EXPECT_EQ(gc->countAddSpeed, 4);
    EXPECT_FLOAT_EQ(gc->distanceCheck, 120);
}

TEST_F(Director, TheRunnersDeathEndsTheRun) {
    spawnRunning();
    gc->countAddSpeed = 4;
    gc->distanceCheck = 120;
    run->life = 0;
    // One frame is enough for the director to notice the death, stop play and clear both ramp
    // counters. Reset then turns isPlaying back on.
    frame();
    EXPECT_FALSE(run->isPlaying);
    EXPECT_EQ(gc->countAddSpeed, 0);
    EXPECT_FLOAT_EQ(gc->distanceCheck, 0);
    const float d = run->distance;
    frames(10);
    EXPECT_FLOAT_EQ(run->distance, d);
    run->Reset();
    EXPECT_TRUE(run->isPlaying);
}

} // namespace
