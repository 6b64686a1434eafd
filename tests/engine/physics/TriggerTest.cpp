// Trigger entries: once per entry, only on the owning entity, never between two parked volumes,
// swept along moves but not across teleports, and cheap when most volumes are far away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/BoxTrigger.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/SphereTrigger.h"
#include "support/WorldFixture.h"

using namespace engine;

namespace {

// Records every onTriggerEnter it receives as the other entity's name.
struct EntryLog : Component {
    // Kept in order of arrival with repeats, so a test can compare whole sequences and tell a
    // second entry from a single one.
    std::vector<std::string> others;
    void onTriggerEnter(Entity& other) override { others.push_back(other.name()); }
};

// Moves its entity's mover by a fixed displacement every update.
struct Walker : Component {
    // In units per second, since update multiplies it by the frame's deltaTime: 20 at 30 frames a
    // second gives a displacement of about 0.67.
    glm::vec3 velocity{0.0f};
    void update() override {
        if (auto* m = entity().getComponent<CharacterMover>()) m->move(velocity * world().time().deltaTime);
    }
};

// Shared scene helpers. A runner is an entity with a capsule mover and a boxItem is a box trigger
// without one; both carry an EntryLog, so a contact can be checked from either side after a step.
class Triggers : public lrtest::WorldFixture {
protected:
    PhysicsSystem physics{world};

    Entity* runner(glm::vec3 pos) {
        Entity* e = world.createEntity("Runner");
        e->transform().setPosition(pos);
        auto* m = e->addComponent<CharacterMover>();
        m->radius = 0.3f;
        m->height = 1.8f;
        // The capsule spans y from 0 to 1.8 above the entity's position; tests place volumes
        // beside or above that span to keep them clear of it.
        m->center = {0, 0.9f, 0};
        e->addComponent<EntryLog>();
        return e;
    }
    Entity* boxItem(const std::string& name, glm::vec3 pos, glm::vec3 size = glm::vec3(1.0f)) {
        Entity* e = world.createEntity(name);
        e->transform().setPosition(pos);
        e->addComponent<BoxTrigger>()->size = size;
        e->addComponent<EntryLog>();
        return e;
    }
    // The entity must carry an EntryLog. The result is a reference, so a test can also clear the
    // log between phases.
    static std::vector<std::string>& log(Entity* e) { return e->getComponent<EntryLog>()->others; }
};

} // namespace

TEST_F(Triggers, EntryFiresOncePerEntryAndAgainAfterLeavingAndReentering) {
    Entity* r = runner({0, 0, 0});
    Entity* coin = boxItem("Coin", {0, 1, 3});
    auto* mover = r->getComponent<CharacterMover>();
    auto moveAndStep = [&](float dz, int frames) {
        for (int i = 0; i < frames; ++i) {
            mover->move({0, 0, dz});
            step();
        }
    };
    // The coin covers z from 2.5 to 3.5 and the capsule's radius is 0.3, so contact starts on the
    // ninth move, at z = 2.25. The last three moves stay inside and must not log again.
    moveAndStep(0.25f, 12); // walks in and stays inside for several frames
    EXPECT_EQ(log(r), std::vector<std::string>{"Coin"});
    EXPECT_EQ(log(coin), std::vector<std::string>{"Runner"});
    moveAndStep(-0.25f, 12); // back out
    EXPECT_EQ(log(r).size(), 1u);
    moveAndStep(0.25f, 12); // and in again
    EXPECT_EQ(log(r), (std::vector<std::string>{"Coin", "Coin"}));
    EXPECT_EQ(log(coin), (std::vector<std::string>{"Runner", "Runner"}));
}

TEST_F(Triggers, ZoneOnTheRunnerReachesOnlyTheZoneEntity) {
    Entity* r = runner({0, 0, 0});
    Entity* zone = world.createEntity("Magnet", r);
    zone->setTag("Magnet");
    // The zone reaches 3 units to each side and the coin covers x from 2.25 to 2.75, while the
    // capsule ends at 0.3, so only the zone can touch the coin.
    zone->addComponent<BoxTrigger>()->size = {6, 2, 6};
    zone->transform().setLocalPosition({0, 1, 0});
    zone->addComponent<EntryLog>();
    Entity* coin = boxItem("Coin", {2.5f, 1, 0}, glm::vec3(0.5f)); // inside the zone, clear of the capsule
    step(2);
    EXPECT_EQ(log(zone), std::vector<std::string>{"Coin"});
    EXPECT_TRUE(log(r).empty()) << "the runner's own components must not hear of the zone's contacts";
    EXPECT_EQ(log(coin), std::vector<std::string>{"Magnet"});
}

TEST_F(Triggers, ParkedTriggersOverlappingEachOtherRaiseNothing) {
    // The only mover stands far away at z = 100, so an entry could come only from the parked
    // volumes, which all overlap at one spot.
    runner({0, 0, 100});
    std::vector<Entity*> parked;
    for (int i = 0; i < 50; ++i) parked.push_back(boxItem("Parked", {0, -10, 0}));
    parked.push_back(world.createEntity("Ball"));
    parked.back()->addComponent<SphereTrigger>()->radius = 2;
    parked.back()->transform().setPosition({0, -10, 0});
    parked.back()->addComponent<EntryLog>();
    step(5);
    for (Entity* e : parked) EXPECT_TRUE(log(e).empty());
    EXPECT_EQ(physics.stats().entries, 0);
}

TEST_F(Triggers, TeleportIsNotSweptButAMoveIs) {
    Entity* r = runner({0, 0, 0});
    Entity* wall = boxItem("Wall", {0, 1, 5}, {4, 4, 0.2f});
    step();
    // The jump from z = 0 to 10 passes the wall at 4.9 to 5.1 without an entry. The move back
    // covers the same stretch and must raise one.
    r->transform().setPosition({0, 0, 10});
    step();
    EXPECT_TRUE(log(wall).empty()) << "a teleport jumps over the wall";
    r->getComponent<CharacterMover>()->move({0, 0, -10});
    step();
    EXPECT_EQ(log(wall), std::vector<std::string>{"Runner"}) << "a move sweeps through it";
}

TEST_F(Triggers, FastRunnerNeverTunnelsThroughAThinTrigger) {
    // 20 units/s at 30 frames/s moves 0.67 a frame; try the wall at many offsets between samples.
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE("wall offset " + std::to_string(k));
        // Ten offsets of 0.067 spread over one whole frame step of 0.67, so the wall is tried at
        // different places between two sampled positions.
        float wallZ = 3.0f + 0.067f * float(k);
        Entity* r = runner({0, 0, 0});
        // The capsule's width of 0.2 plus the wall's 0.2 is 0.4, less than the 0.67 step, so
        // testing only end positions would miss the wall at some offsets.
        r->getComponent<CharacterMover>()->radius = 0.1f; // thinner than a frame's step plus the wall
        r->addComponent<Walker>()->velocity = {0, 0, 20};
        Entity* wall = boxItem("Wall", {0, 1, wallZ}, {4, 3, 0.2f});
        Entity* zone = world.createEntity("Zone", r);
        zone->addComponent<BoxTrigger>()->size = {0.1f, 0.1f, 0.1f};
        // At y = 3 the zone is above both the capsule's top at 1.8 and the wall's top at 2.5, so
        // it can meet only the high box.
        zone->transform().setLocalPosition({0, 3, 0});
        zone->addComponent<EntryLog>();
        Entity* high = boxItem("High", {0, 3, wallZ}, {4, 1, 0.05f}); // only the thin zone crosses it
        step(10, 1.0 / 30.0);
        EXPECT_EQ(log(wall), std::vector<std::string>{"Runner"});
        EXPECT_EQ(log(zone), std::vector<std::string>{"High"});
        EXPECT_EQ(log(high), std::vector<std::string>{"Zone"});
        // Clears this pass's runner and walls and steps once, so the next pass does not start
        // among them.
        world.destroy(r);
        world.destroy(wall);
        world.destroy(high);
        step();
    }
}

TEST_F(Triggers, RiderOfAStandingRunnerReportsFromTheFrameAfterAVolumeAppears) {
    // Spawns a coin inside the zone during its update.
    struct Spawner : Component {
        Entity* spawned = nullptr;
        void update() override {
            if (spawned) return;
            spawned = world().createEntity("Coin");
            spawned->transform().setPosition({0, 0, 1.2f});
            spawned->addComponent<BoxTrigger>()->size = glm::vec3(0.2f);
            spawned->addComponent<EntryLog>();
        }
    };
    Entity* r = runner({0, 0, 0});
    Entity* zone = world.createEntity("Spin", r);
    zone->addComponent<SphereTrigger>()->radius = 1.5f;
    zone->addComponent<EntryLog>();
    // Runner and zone have already been through a frame before the coin exists and do not move
    // afterwards, so the later entry must come from the new volume alone.
    step();
    auto* spawner = world.createEntity("Spawner")->addComponent<Spawner>();
    step();
    Entity* coin = spawner->spawned;
    ASSERT_NE(coin, nullptr);
    EXPECT_TRUE(log(zone).empty()) << "a volume created in a frame joins physics from the next one";
    step();
    EXPECT_EQ(log(zone), std::vector<std::string>{"Coin"});
    EXPECT_EQ(log(coin), std::vector<std::string>{"Spin"}) << "clear of the capsule";
}

TEST_F(Triggers, VolumeDeactivatedByAnEarlierEntryGetsNoMoreThatFrame) {
    // The runner collects the coin (deactivating it) before the zone's pair is dispatched.
    struct Collector : Component {
        void onTriggerEnter(Entity& other) override { other.setActive(false); }
    };
    Entity* r = runner({0, 0, 0});
    r->addComponent<Collector>();
    Entity* zone = world.createEntity("Zone", r);
    zone->addComponent<BoxTrigger>()->size = {4, 4, 4};
    zone->addComponent<EntryLog>();
    // The coin overlaps both the capsule and the zone from the start, so both pairs are due in the
    // same frame. The zone's empty log shows that its pair is dropped once the coin is inactive.
    Entity* coin = boxItem("Coin", {0, 1, 0.2f}, glm::vec3(0.3f));
    step(2);
    EXPECT_FALSE(coin->activeSelf());
    EXPECT_TRUE(log(zone).empty());
    EXPECT_EQ(log(r), std::vector<std::string>{"Coin"});
}

TEST_F(Triggers, ScaleAndRotationOfBoxesAreHonoured) {
    Entity* r = runner({0, 0, 0});
    Entity* longBox = boxItem("Long", {0, 1, 0}, glm::vec3(1.0f));
    longBox->transform().setPosition({0, 1, 4});
    // Scaled, the half length is 3.75 around z = 4, within reach of the capsule's 0.3 radius;
    // unscaled, the box would start at 3.5 and miss it.
    longBox->transform().setLocalScale({1, 1, 7.5f}); // reaches back to z = 0.25
    Entity* turned = boxItem("Turned", {2.6f, 1, 0}, {4, 1, 0.5f});
    // Turned, the box covers x from 2.35 to 2.85 and z from -2 to 2. Unturned it would span only
    // 0.25 either side of z = 0, and the later position at z = 1.5 would miss it.
    turned->transform().setEulerAngles({0, 90, 0}); // its 4-unit length now runs along z
    step(2);
    EXPECT_EQ(log(r), std::vector<std::string>{"Long"});
    log(r).clear();
    r->transform().setPosition({2.2f, 0, 1.5f}); // within the turned box only
    step();
    EXPECT_EQ(log(r), std::vector<std::string>{"Turned"});
}

TEST_F(Triggers, CostFollowsTheVolumesNearTheRunner) {
    Entity* r = runner({0, 0, 0});
    r->addComponent<Walker>()->velocity = {0, 0, 10};
    // Rows of ten, 3 apart in x and 2 apart in z, fill z from 40 to 438, far beyond what the
    // runner covers in two steps at 10 units a second.
    for (int i = 0; i < 2000; ++i) boxItem("Far", {float(i % 10) * 3.0f - 15.0f, 1, 40.0f + float(i / 10) * 2.0f});
    boxItem("Near", {0, 1, 0.5f});
    step(2);
    // The 2000 far boxes plus the near one; the runner's capsule is not counted as a trigger.
    EXPECT_EQ(physics.stats().triggers, 2001);
    EXPECT_LE(physics.stats().candidates, 4) << "the grid query must skip the far volumes";
}
