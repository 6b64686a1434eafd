// The routine frame pool grows in batches: a routine count that creeps up to a new peak now and
// then misses the pool a few times in all, not once per peak.
#include <gtest/gtest.h>

#include "engine/core/Routine.h"
#include "engine/core/World.h"
#include "support/WorldFixture.h"

using namespace engine;

namespace {
struct Waiter : Component {
    // A frame of a size class no other test routine uses much: a large local keeps it apart.
    Routine hold(int frames) {
        volatile char pad[600] = {};
        for (int i = 0; i < frames; ++i) co_await nextFrame();
        (void)pad[0];
    }
};
} // namespace

TEST(RoutinePool, NewPeaksOfLiveRoutinesMissThePoolOnlyAFewTimes) {
    World world;
    auto* w = world.createEntity("w")->addComponent<Waiter>();
    world.step(1.0 / 60);
    const size_t before = routineFramePoolMisses();
    // Peaks of 1, 2, ... 60 routines alive at once.
    for (int peak = 1; peak <= 60; ++peak) {
        for (int i = 0; i < peak; ++i) w->startRoutine(w->hold(2));
        world.step(1.0 / 60);
        world.step(1.0 / 60);
        world.step(1.0 / 60);
    }
    EXPECT_EQ(w->runningRoutines(), 0);
    EXPECT_LE(routineFramePoolMisses() - before, 4u);
}
