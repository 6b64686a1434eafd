// The run hint hides itself after its delay and starts over each time it is shown again.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "game/levels/AutoHide.h"

TEST(AutoHide, HidesAfterItsDelayAndRestartsWhenShownAgain) {
    engine::World world;
    engine::Entity* hint = world.createEntity("start1");
    auto* h = hint->addComponent<game::AutoHide>();
    h->delay = 0.5f;
    h->onEnable(); // the delay set after creation takes effect from a fresh showing
    for (int i = 0; i < 29; ++i) world.step(1.0 / 60);
    EXPECT_TRUE(hint->activeSelf());
    world.step(1.0 / 60);
    EXPECT_FALSE(hint->activeSelf());
    hint->setActive(true);
    for (int i = 0; i < 29; ++i) world.step(1.0 / 60);
    EXPECT_TRUE(hint->activeSelf());
    // Hidden by someone else meanwhile (the game-over rule): no stale timer hides the next showing.
    hint->setActive(false);
    hint->setActive(true);
    for (int i = 0; i < 20; ++i) world.step(1.0 / 60);
    EXPECT_TRUE(hint->activeSelf());
    world.setTimeScale(0);
    for (int i = 0; i < 100; ++i) world.step(1.0 / 60);
    EXPECT_TRUE(hint->activeSelf()); // frozen screens keep it
}
