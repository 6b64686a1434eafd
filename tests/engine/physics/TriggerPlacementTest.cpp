// Trigger placement is cached between frames and refreshed only after a change: moves through a
// parent, resizes in place, reparenting onto or off a mover, a mover added later, and volumes
// streamed far along the street (the grid reuses its cells) must all be seen.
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

struct EntryLog : Component {
    std::vector<std::string> others;
    void onTriggerEnter(Entity& other) override { others.push_back(other.name()); }
};

// Destroys its target from its update, in the middle of a frame, before the physics phase.
struct DestroyOnUpdate : Component {
    Entity* target = nullptr;
    void update() override {
        if (target) world().destroy(target);
        target = nullptr;
    }
};

class TriggerPlacement : public lrtest::WorldFixture {
protected:
    PhysicsSystem physics{world};

    Entity* logged(Entity* e) {
        e->addComponent<EntryLog>();
        return e;
    }
    Entity* runner(glm::vec3 pos) {
        Entity* e = logged(world.createEntity("Runner"));
        e->transform().setPosition(pos);
        auto* m = e->addComponent<CharacterMover>();
        m->radius = 0.3f;
        m->height = 1.8f;
        m->center = {0, 0.9f, 0};
        return e;
    }
    static std::vector<std::string>& log(Entity* e) { return e->getComponent<EntryLog>()->others; }
};

} // namespace

TEST_F(TriggerPlacement, MovesThroughAParentAndResizesInPlaceAreSeen) {
    Entity* r = runner({0, 0, 0});
    // A coin on a floor far ahead; the floor (not the coin) is moved under the runner.
    Entity* floor = world.createEntity("Floor");
    floor->transform().setPosition({0, 0, 50});
    Entity* coin = logged(world.createEntity("Coin", floor));
    coin->transform().setLocalPosition({0, 1, 0});
    coin->addComponent<SphereTrigger>()->radius = 0.4f;
    // A box and a sphere beside the runner, too small to reach it until they grow.
    Entity* box = logged(world.createEntity("Box"));
    box->transform().setPosition({1.5f, 1, 0});
    auto* boxTrigger = box->addComponent<BoxTrigger>();
    boxTrigger->size = glm::vec3(0.5f);
    Entity* ball = logged(world.createEntity("Ball"));
    ball->transform().setPosition({-1.5f, 1, 0});
    auto* ballTrigger = ball->addComponent<SphereTrigger>();
    ballTrigger->radius = 0.25f;
    step(2);
    EXPECT_TRUE(log(r).empty());

    floor->transform().setPosition({0, 0, 0});
    step();
    EXPECT_EQ(log(r), std::vector<std::string>{"Coin"}) << "moved by its parent";
    boxTrigger->size = {3, 1, 1};
    step();
    EXPECT_EQ(log(r), (std::vector<std::string>{"Coin", "Box"})) << "box grown in place";
    ballTrigger->center = {0.5f, 0, 0}; // away from the runner: still clear
    step();
    EXPECT_EQ(log(r).size(), 2u);
    ballTrigger->center = {0.3f, 0, 0};
    ballTrigger->radius = 1.2f;
    step();
    EXPECT_EQ(log(r), (std::vector<std::string>{"Coin", "Box", "Ball"})) << "sphere moved and grown in place";
}

TEST_F(TriggerPlacement, RidingFollowsTheHierarchyAndTheMovers) {
    Entity* r = runner({0, 0, 0});
    // Two volumes elsewhere never meet; once one rides on the runner they do.
    Entity* zone = logged(world.createEntity("Zone"));
    zone->transform().setPosition({0, 1, 30});
    zone->addComponent<BoxTrigger>()->size = {2, 2, 2};
    Entity* coin = logged(world.createEntity("Coin"));
    coin->transform().setPosition({4, 1, 0});
    coin->addComponent<SphereTrigger>()->radius = 0.3f;
    step(2);
    EXPECT_TRUE(log(zone).empty());

    zone->setParent(r, false);
    zone->transform().setLocalPosition({4, 1, 0}); // over the coin, clear of the capsule
    step();
    EXPECT_EQ(log(zone), std::vector<std::string>{"Coin"}) << "rides once under the runner";
    EXPECT_TRUE(log(r).empty());

    // Detached where it is: an elsewhere volume again, so a coin appearing in it raises nothing.
    zone->setParent(nullptr);
    coin->transform().setPosition({4, 1, 20});
    step();
    coin->transform().setPosition({4, 1, 0});
    step();
    EXPECT_EQ(log(zone).size(), 1u);

    // A mover added to the zone's own entity makes it ride without any move.
    Entity* cart = logged(world.createEntity("Cart"));
    cart->transform().setPosition({-4, 0, 10});
    Entity* hook = logged(world.createEntity("Hook", cart));
    hook->transform().setLocalPosition({0, 1, 0});
    hook->addComponent<BoxTrigger>()->size = {1, 1, 1};
    Entity* ring = logged(world.createEntity("Ring"));
    ring->transform().setPosition({-4, 1, 10});
    ring->addComponent<SphereTrigger>()->radius = 0.3f;
    step(2);
    EXPECT_TRUE(log(hook).empty());
    auto* m = cart->addComponent<CharacterMover>();
    m->center = {0, 5, 0}; // its capsule clear of the ring
    m->height = 2;
    m->radius = 0.3f;
    step(2);
    EXPECT_EQ(log(hook), std::vector<std::string>{"Ring"});
}

TEST_F(TriggerPlacement, VolumesStreamedFarAlongTheStreetAreStillFound) {
    // Thousands of new cells pass under the runner: the grid must recycle the ones left behind.
    Entity* r = runner({0, 0, 0});
    Entity* coin = logged(world.createEntity("Coin"));
    coin->addComponent<SphereTrigger>()->radius = 0.4f;
    std::vector<Entity*> parked;
    for (int i = 0; i < 200; ++i) {
        parked.push_back(world.createEntity("Parked"));
        parked.back()->transform().setPosition({-100, -100, -100});
        parked.back()->addComponent<BoxTrigger>();
    }
    const int laps = 3000;
    for (int i = 0; i < laps; ++i) {
        float z = 9.0f * float(i);
        r->transform().setPosition({0, 0, z});
        // Every other frame the coin sits on the runner, else behind it: each visit is a new entry.
        coin->transform().setPosition(i % 2 ? glm::vec3(0, 1, z) : glm::vec3(0, 1, z - 5));
        if (i % 100 == 0) parked[size_t(i / 100)]->transform().setPosition({1.8f, 1, z + 40});
        step();
    }
    EXPECT_EQ(int(log(r).size()), laps / 2);
    EXPECT_LE(physics.stats().candidates, 3);
}

TEST_F(TriggerPlacement, VolumesLeftStillForFramesStillSeeEveryChange) {
    Entity* r = runner({0, 0, 0});
    auto still = [&](const char* name, glm::vec3 pos) {
        Entity* e = logged(world.createEntity(name));
        e->transform().setPosition(pos);
        e->addComponent<BoxTrigger>();
        return e;
    };
    Entity* rider = still("Rider", {0, 1, 40});
    Entity* doomed = still("Doomed", {0, 1, 60});
    Entity* toggled = still("Toggled", {0, 1, 0.2f});
    Entity* floor = world.createEntity("Floor");
    floor->transform().setPosition({0, 0, 40});
    auto* killer = world.createEntity("Killer")->addComponent<DestroyOnUpdate>();
    step(3);
    EXPECT_EQ(log(r), std::vector<std::string>{"Toggled"});

    // Put under a floor where it stands, then only the floor moves it to the runner.
    rider->setParent(floor, true);
    step(2);
    floor->transform().setPosition({0, 0, 0});
    step();
    EXPECT_EQ(log(r), (std::vector<std::string>{"Toggled", "Rider"})) << "moved by a parent it gained while still";

    // Disabled for a frame and enabled again where it stands: entered again.
    toggled->getComponent<BoxTrigger>()->setEnabled(false);
    step();
    toggled->getComponent<BoxTrigger>()->setEnabled(true);
    step(2);
    EXPECT_EQ(log(r), (std::vector<std::string>{"Toggled", "Rider", "Toggled"})) << "registered again";

    // Marked for destruction, unmoved, in the frame the runner jumps onto it: no entry.
    killer->target = doomed;
    r->transform().setPosition({0, 0, 60});
    step();
    EXPECT_EQ(physics.stats().entries, 0) << "a volume being destroyed is not placed";
    EXPECT_EQ(log(r).size(), 3u);
}

// Volumes under parents also wait unchecked while nothing along their chain changes: a move of any
// link, a link taken onto a parent that never moved, a write to the volume's own fields and
// leaving the parent must each be seen in the frame they happen, however long it stood still.
TEST_F(TriggerPlacement, ParentedVolumesLeftStillSeeEveryChangeAlongTheirChain) {
    Entity* r = runner({0, 0, 0});
    Entity* dock = world.createEntity("Dock"); // at the runner, never moved
    enum class Change { Grandparent, Parent, NewParent, OwnField, Unparented };
    const struct {
        Change change;
        const char* name;
    } cases[] = {{Change::Grandparent, "ByStreet"},
                 {Change::Parent, "ByFloor"},
                 {Change::NewParent, "ByDock"},
                 {Change::OwnField, "ByField"},
                 {Change::Unparented, "Unparented"}};
    std::vector<std::string> want;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Street -> floor -> coin, standing 100 m ahead of the runner.
        Entity* street = world.createEntity("Street");
        street->transform().setPosition({0, 0, 100});
        Entity* floor = world.createEntity("Floor", street);
        Entity* coin = logged(world.createEntity(c.name, floor));
        coin->transform().setLocalPosition({0, 1, 0});
        auto* box = coin->addComponent<BoxTrigger>();
        step(4);
        EXPECT_EQ(log(r), want) << "nothing reaches the runner while it stands";
        switch (c.change) {
        case Change::Grandparent: street->transform().setPosition({0, 0, 0}); break;
        case Change::Parent: floor->transform().setLocalPosition({0, 0, -100}); break;
        case Change::NewParent: floor->setParent(dock, false); break;
        case Change::OwnField: box->center = {0, 0, -100}; break;
        case Change::Unparented: coin->setParent(nullptr, false); break;
        }
        step();
        want.push_back(c.name);
        EXPECT_EQ(log(r), want);
        world.destroy(street);
        world.destroy(floor);
        world.destroy(coin);
        step(2);
    }
}
