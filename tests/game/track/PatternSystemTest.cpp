// Track generation on small hand-made tables: pool sizes, the loading timeline, floor streaming,
// building and item placement, item recycling, the track reset and the content check.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Assert.h"
#include "engine/core/World.h"
#include "game/items/Item.h"
#include "game/track/Building.h"
#include "game/track/ColliderSpawnCheck.h"
#include "game/track/PatternSystem.h"
#include "support/WorldFixture.h"

using engine::Entity;
using game::Building;
using game::ColliderSpawnCheck;
using game::Item;
using game::PatternSystem;
using Cells = std::vector<int32_t>;

namespace {

template <class T> int countIn(const std::vector<engine::Ref<T>>& list, const T* x) {
    return int(std::count_if(list.begin(), list.end(), [x](const engine::Ref<T>& r) { return r.get() == x; }));
}

// Pulls an item one step along +x per frame, as the magnet's pull would.
engine::Routine dragAlong(Item* item) {
    for (;;) {
        item->transform().translate(glm::vec3(1, 0, 0));
        co_await engine::nextFrame();
    }
}

class Track : public lrtest::WorldFixture {
protected:
    void SetUp() override {
        track = world.createEntity("Track");
        ps = track->addComponent<PatternSystem>();
    }
    void TearDown() override {
        PatternSystem::instance = nullptr;
        Building::instance = nullptr;
    }

    // Slot lists of L building slots per side and I item slots per lane, at the street's spacing.
    void slots(int L, int I) {
        for (int j = 0; j < L; ++j) {
            ps->defaultPosBuilding_Left.push_back({-7, 0, 2 + 4.0f * j});
            ps->defaultPosBuilding_Right.push_back({7, 0, 2 + 4.0f * j});
        }
        for (int s = 0; s < I; ++s) {
            ps->defaultPosItem_Left.push_back({-1.8f, 0, 0.5f + s});
            ps->defaultPosItem_Middle.push_back({0, 0, 0.5f + s});
            ps->defaultPosItem_Right.push_back({1.8f, 0, 0.5f + s});
        }
    }
    void buildingTemplates(int count) {
        for (int k = 0; k < count; ++k) {
            Entity* t = world.createTemplate("B" + std::to_string(k));
            t->addComponent<Building>();
            ps->building_Pref.push_back(t);
        }
    }
    void itemTemplates(int count) {
        for (int k = 0; k < count; ++k) {
            Entity* t = world.createTemplate("I" + std::to_string(k));
            t->setTag("Item");
            t->addComponent<Item>()->itemID = k + 1;
            ps->item_Pref.push_back(t);
        }
    }
    // The marker's detector sits on a child, `offset` ahead of the marker's root.
    void markerAndFloor(float offset = 0) {
        Entity* marker = world.createTemplate("SpawnMarker");
        Entity* detector = offset == 0 ? marker : world.createTemplate("Detector", marker);
        detector->transform().setLocalPosition({0, 0, offset});
        detector->addComponent<ColliderSpawnCheck>();
        ps->spawnObj_Pref = marker;
        ps->floor_Pref = world.createTemplate("FloorTemplate");
    }
    void buildingPattern(Cells left, Cells right) {
        PatternSystem::SetBuilding p;
        p.stateBuilding_Left = std::move(left);
        p.stateBuilding_Right = std::move(right);
        ps->patternBuilding.push_back(p);
    }
    void itemPattern(Cells left, Cells middle, Cells right) {
        PatternSystem::SetItem p;
        p.itemType_Left = std::move(left);
        p.itemType_Middle = std::move(middle);
        p.itemType_Right = std::move(right);
        ps->patternItem.push_back(p);
    }
    // The usual small street: 2 building slots a side, 4 item slots a lane, 2 building and 3 item
    // templates, one pattern of each.
    void smallStreet(float markerOffset = 0) {
        slots(2, 4);
        buildingTemplates(2);
        itemTemplates(3);
        markerAndFloor(markerOffset);
        buildingPattern({1, 2}, {2, 0});
        itemPattern({1, 1, 0, 0}, {0, 2, 0, 0}, {0, 0, 3, 1});
    }

    void load() {
        for (int i = 0; i < 5000 && !ps->loadingComplete; ++i) step();
        ASSERT_TRUE(ps->loadingComplete);
    }
    // Polling begins one second of scaled time after the floors are placed; the runner waits at
    // its restart point meanwhile, so the detector has found it.
    void settle() {
        runnerAt(-5);
        step(62);
    }
    Entity* runnerAt(float z) {
        if (!runner) {
            runner = world.createEntity("Runner");
            runner->setTag("Player");
        }
        runner->transform().setPosition({0, 0, z});
        return runner;
    }
    float floorZ(size_t queueIndex) const { return ps->queneFloor[queueIndex].floorObj->transform().position().z; }
    float markerZ() const { return ps->spawnObj_Obj->transform().position().z; }
    std::vector<float> queueZ() const {
        std::vector<float> z;
        for (size_t i = 0; i < ps->queneFloor.size(); ++i) z.push_back(floorZ(i));
        return z;
    }
    // Every item is in its free list or on exactly one floor; every building is free or on one floor.
    void expectPoolsConsistent() {
        for (const auto& ref : ps->item_Obj) {
            Item* item = ref->getComponent<Item>();
            int listed = 0;
            for (const auto& type : ps->item_Type_Script) listed += countIn(type.itemList, item);
            for (const auto& f : ps->queneFloor) listed += countIn(f.getItem, item);
            EXPECT_EQ(listed, 1) << ref->name();
        }
        for (const auto& ref : ps->building_Script) {
            int onFloors = 0;
            for (const auto& f : ps->queneFloor) onFloors += countIn(f.getBuilding, ref.get());
            EXPECT_EQ(onFloors, ref->buildingActive ? 1 : 0) << ref->entity().name();
        }
    }
    const std::vector<engine::Ref<Item>>& freeList(int t) const { return ps->item_Type_Script[size_t(t)].itemList; }

    Entity* track = nullptr;
    PatternSystem* ps = nullptr;
    Entity* runner = nullptr;
};

} // namespace

// ---- Pools ----

TEST_F(Track, PoolSizesAreFourTimesTheHeaviestPatternPlusOne) {
    slots(2, 8);
    buildingTemplates(3);
    itemTemplates(4);
    markerAndFloor();
    // Template 1: 5 cells in P0 and 3 in P1 gives 21, not 33. Template 2: 2 and 4. Template 3
    // unused: one clone. Template 4 only through invalid cells (0, negative, above the count).
    itemPattern({1, 1, 1, 2, 0, -4, 5, 9}, {1, 1, 2, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0});
    itemPattern({1, 2, 2, 0, 0, 0, 0, 0}, {1, 2, 2, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0});
    buildingPattern({1, 1}, {2, -1});
    buildingPattern({4, 0}, {0, 1});
    step(2);
    ASSERT_EQ(ps->_itemType.size(), 2u);
    EXPECT_EQ(ps->_itemType[0].item, (Cells{5, 2, 0, 0}));
    EXPECT_EQ(ps->_itemType[1].item, (Cells{3, 4, 0, 0}));
    EXPECT_EQ(ps->itemTypeMax.item, (Cells{5, 4, 0, 0}));
    EXPECT_EQ(ps->amountItemSpawn, (Cells{21, 17, 1, 1}));
    EXPECT_EQ(ps->buildTypeMax.item, (Cells{2, 1, 0}));
    EXPECT_EQ(ps->amountBuildingSpawn, (Cells{9, 5, 1}));
}

TEST_F(Track, LoadingPercentFollowsTheFrameTimeline) {
    slots(1, 1);
    buildingTemplates(1);
    itemTemplates(1);
    markerAndFloor();
    buildingPattern({0}, {0});
    itemPattern({0}, {0}, {0});
    std::vector<float> seen;
    for (int frame = 0; frame <= 11; ++frame) {
        step();
        seen.push_back(ps->loadingPercent);
    }
    EXPECT_EQ(seen, (std::vector<float>{3, 9, 10, 10, 30, 30, 70, 70, 70, 70, 100, 100}));
    EXPECT_EQ(ps->amountBuildingSpawn, (Cells{1}));
    EXPECT_EQ(ps->amountItemSpawn, (Cells{1}));
    // The marker exists from the frame of 100 on.
    EXPECT_TRUE(ps->spawnObj_Obj);
}

TEST_F(Track, ClonesAreNamedAndPooledInCreationOrder) {
    smallStreet();
    load();
    ASSERT_EQ(ps->amountBuildingSpawn, (Cells{5, 9}));
    ASSERT_EQ(ps->amountItemSpawn, (Cells{13, 5, 5}));
    ASSERT_EQ(ps->building_Script.size(), 14u);
    for (size_t i = 0; i < ps->building_Script.size(); ++i) {
        const int k = i < 5 ? 0 : 1;
        const int j = i < 5 ? int(i) : int(i) - 5;
        EXPECT_EQ(ps->building_Script[i]->buildIndex, k);
        EXPECT_EQ(ps->building_Obj[i]->name(), "Building[" + std::to_string(k) + "][" + std::to_string(j) + "]");
    }
    EXPECT_EQ(ps->item_Obj[13 + 2]->name(), "Item[1][2]");
    ASSERT_EQ(ps->floor_Obj.size(), 4u);
    for (int f = 0; f < 4; ++f) EXPECT_EQ(ps->floor_Obj[size_t(f)]->name(), "Floor[" + std::to_string(f) + "]");
    EXPECT_EQ(PatternSystem::instance.get(), ps);
    EXPECT_EQ(ps->colSpawnCheck->headParent.get(), ps->spawnObj_Obj.get());
}

// ---- Floor streaming ----

TEST_F(Track, StartUpPlacementPutsTheFloorsAheadOfTheRunner) {
    smallStreet();
    load();
    EXPECT_EQ(queueZ(), (std::vector<float>{32, 64, 96, 128}));
    EXPECT_EQ(ps->posFloorLast, glm::vec3(0, 0, 160));
    EXPECT_EQ(ps->spawnObj_Obj->transform().position(), glm::vec3(0, 0, 64));
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(ps->queneFloor[i].floorObj.get(), ps->floor_Obj[i].get());
    expectPoolsConsistent();
}

TEST_F(Track, PollingStartsOneSecondAfterPlacement) {
    smallStreet();
    runnerAt(64); // already past the marker when the floors are placed
    load();
    int frames = 0;
    while (markerZ() == 64.0f && frames < 200) {
        step();
        ++frames;
    }
    EXPECT_EQ(frames, 60);
    EXPECT_EQ(markerZ(), 96.0f);
}

TEST_F(Track, CrossingNeedsTheRunnerAtOrPastTheMarker) {
    smallStreet();
    load();
    // Until a runner exists the detector only looks it up.
    step(3);
    EXPECT_FALSE(ps->colSpawnCheck->isCollision);
    runnerAt(63.9f);
    step(3);
    EXPECT_FALSE(ps->colSpawnCheck->isCollision);
    runnerAt(64.0f);
    step();
    EXPECT_TRUE(ps->colSpawnCheck->isCollision);
}

TEST_F(Track, CrossingUsesTheDetectorsOwnZ) {
    smallStreet(2); // the detector sits 2 ahead of the marker's root
    load();
    runnerAt(65.9f);
    step(3);
    EXPECT_FALSE(ps->colSpawnCheck->isCollision);
    runnerAt(66.0f);
    step();
    EXPECT_TRUE(ps->colSpawnCheck->isCollision);
}

TEST_F(Track, EachRecycleMovesTheRearFloorToTheFront) {
    smallStreet();
    load();
    settle();
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE("recycle " + std::to_string(k));
        Entity* rear = ps->queneFloor[0].floorObj.get();
        EXPECT_EQ(rear->transform().position().z, 32.0f * k);
        runnerAt(64.0f + 32 * (k - 1));
        step();
        EXPECT_EQ(markerZ(), 64.0f + 32 * k);
        EXPECT_EQ(ps->colSpawnCheck->nextPos, 64.0f + 32 * k);
        step(60);
        EXPECT_EQ(ps->queneFloor.back().floorObj.get(), rear);
        EXPECT_EQ(rear->transform().position().z, 128.0f + 32 * k);
        EXPECT_EQ(ps->posFloorLast.z, 160.0f + 32 * k);
        EXPECT_EQ(queueZ(), (std::vector<float>{32.0f * k + 32, 32.0f * k + 64, 32.0f * k + 96, 32.0f * k + 128}));
        expectPoolsConsistent();
    }
}

TEST_F(Track, RecycleTakesOneFramePerSlotItemAndBuilding) {
    smallStreet();
    load();
    settle();
    const size_t L = 2, I = 4;
    const size_t n = ps->queneFloor[0].getItem.size();
    const size_t m = ps->queneFloor[0].getBuilding.size();
    ASSERT_EQ(n, 5u);
    ASSERT_EQ(m, 3u);
    Entity* rear = ps->queneFloor[0].floorObj.get();
    runnerAt(64);
    step(); // frame 0: polling finds the flag
    int frames = 0;
    while (ps->queneFloor.size() == 4 && frames < 100) {
        step();
        ++frames;
    }
    EXPECT_EQ(size_t(frames), L + I + n + m) << "the refill's first step";
    step();
    EXPECT_EQ(ps->queneFloor.size(), 3u);
    step();
    EXPECT_EQ(ps->queneFloor.size(), 4u);
    EXPECT_EQ(ps->queneFloor.back().floorObj.get(), rear);
    EXPECT_EQ(rear->transform().position().z, 160.0f);
}

TEST_F(Track, AnEmptyFloorRecyclesInSlotCountFrames) {
    slots(3, 5);
    buildingTemplates(1);
    itemTemplates(1);
    markerAndFloor();
    buildingPattern({0, 0, 0}, {0, 0, 0});
    itemPattern({0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0});
    load();
    settle();
    runnerAt(64);
    step();
    int frames = 0;
    while (!(ps->queneFloor.size() == 4 && floorZ(3) == 160.0f) && frames < 100) {
        step();
        ++frames;
    }
    EXPECT_EQ(frames, 3 + 5 + 2);
}

// A crossing while the recycle is still under way finishes that recycle within the frame, and the
// next one starts at once: at a low frame rate the street keeps ahead of a fast runner.
TEST_F(Track, ACrossingDuringARecycleFinishesItAtOnce) {
    smallStreet();
    load();
    settle();
    runnerAt(64);
    step();
    step(3); // still clearing building and item slots
    ASSERT_EQ(ps->queneFloor.size(), 4u);
    runnerAt(96);
    step();
    // The first recycle is done (floor from 32 now at 160) and the second has begun (marker at 128).
    EXPECT_EQ(ps->posFloorLast.z, 192.0f);
    EXPECT_EQ(markerZ(), 128.0f);
    EXPECT_EQ(ps->queneFloor.size(), 4u);
    EXPECT_EQ(floorZ(3), 160.0f);
    EXPECT_FALSE(ps->colSpawnCheck->isCollision);
    expectPoolsConsistent();
    // The second recycle keeps the per-frame schedule.
    step(2);
    EXPECT_EQ(ps->queneFloor.size(), 4u);
    step(40);
    EXPECT_EQ(queueZ(), (std::vector<float>{96, 128, 160, 192}));
    expectPoolsConsistent();
}

TEST_F(Track, ResetWhileEmptyingClearsAndReplacesAllFourFloors) {
    smallStreet();
    load();
    settle();
    runnerAt(64);
    step();
    step(2 + 4 + 1); // two of the rear floor's five items already returned
    ASSERT_EQ(ps->queneFloor[0].getItem.size(), 3u);
    runnerAt(-5);
    ps->Reset();
    // Reset clears everything at once and places entry 0 within the call.
    EXPECT_EQ(markerZ(), 32.0f);
    EXPECT_EQ(ps->colSpawnCheck->nextPos, 32.0f);
    EXPECT_EQ(floorZ(0), 32.0f);
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_TRUE(ps->queneFloor[i].getItem.empty());
        EXPECT_TRUE(ps->queneFloor[i].getBuilding.empty());
    }
    step(4);
    EXPECT_EQ(queueZ(), (std::vector<float>{32, 64, 96, 128}));
    EXPECT_EQ(ps->posFloorLast.z, 160.0f);
    EXPECT_EQ(markerZ(), 64.0f);
    EXPECT_TRUE(ps->loadingComplete);
    expectPoolsConsistent();
    // Only one chain runs afterwards: a crossing recycles exactly one floor.
    settle();
    runnerAt(64);
    step(60);
    EXPECT_EQ(queueZ(), (std::vector<float>{64, 96, 128, 160}));
    expectPoolsConsistent();
}

TEST_F(Track, ResetDuringARefillPutsTheFloorInHandBackFirst) {
    smallStreet();
    load();
    settle();
    Entity* rear = ps->queneFloor[0].floorObj.get();
    runnerAt(64);
    step();
    while (ps->queneFloor.size() == 4) step();
    // The refill holds the rear floor, already given new buildings, and a crossing is pending.
    ASSERT_EQ(ps->queneFloor.size(), 3u);
    ASSERT_FALSE(ps->queneFloor[0].floorObj.get() == rear);
    ps->colSpawnCheck->isCollision = true;
    runnerAt(-5);
    ps->Reset();
    EXPECT_FALSE(ps->colSpawnCheck->isCollision);
    ASSERT_EQ(ps->queneFloor.size(), 4u);
    EXPECT_EQ(ps->queneFloor[0].floorObj.get(), rear);
    step(4);
    EXPECT_EQ(queueZ(), (std::vector<float>{32, 64, 96, 128}));
    expectPoolsConsistent();
    // The old crossing does not send the first floor to the front while the runner is behind it.
    settle();
    EXPECT_EQ(queueZ(), (std::vector<float>{32, 64, 96, 128}));
}

TEST_F(Track, ReturningAnItemStopsItsPullAndClearsUseAbsorb) {
    smallStreet();
    load();
    settle();
    Item* coin = ps->queneFloor[0].getItem.front().get();
    coin->useAbsorb = true;
    coin->startRoutine("UseAbsorb", dragAlong(coin));
    runnerAt(-5);
    ps->Reset();
    EXPECT_FALSE(coin->useAbsorb);
    EXPECT_EQ(coin->runningRoutines(), 0);
    // Wherever the reset placed it again, the pull no longer moves it.
    const glm::vec3 placed = coin->transform().position();
    step(3);
    EXPECT_EQ(coin->transform().position(), placed);
}

TEST_F(Track, BuildingResetFreesTheBuildingWhereItStands) {
    smallStreet();
    load();
    Building* b = ps->queneFloor[1].getBuilding[0].get();
    ASSERT_TRUE(b->buildingActive);
    const glm::vec3 at = b->transform().position();
    b->Reset();
    EXPECT_FALSE(b->buildingActive);
    EXPECT_EQ(b->entity().parent(), nullptr);
    EXPECT_EQ(b->transform().position(), at);
    // Still listed on its floor until the track reset clears the floors.
    int listed = 0;
    for (const auto& f : ps->queneFloor) listed += countIn(f.getBuilding, b);
    EXPECT_EQ(listed, 1);
    runnerAt(-5);
    ps->Reset();
    EXPECT_TRUE(b->buildingActive || b->transform().position() == ps->posStart);
    expectPoolsConsistent();
}

// ---- Building placement ----

class Placement : public Track {
protected:
    // Pool by hand: `perTemplate` clones of each of `templates` building templates, all free.
    void pool(int templates, int perTemplate) {
        buildingTemplates(templates);
        for (int k = 0; k < templates; ++k)
            for (int j = 0; j < perTemplate; ++j) {
                Entity* e = world.createEntity("B" + std::to_string(k) + "_" + std::to_string(j));
                auto* b = e->addComponent<Building>();
                b->buildIndex = k;
                ps->building_Script.push_back(b);
                e->transform().setEulerAngles({10, 20, 30});
            }
    }
    PatternSystem::QueueFloor floor(float z) {
        PatternSystem::QueueFloor f;
        f.floorObj = world.createEntity("F" + std::to_string(int(z)));
        f.floorObj->transform().setPosition({0, 0, z});
        f.floorClass->floor_Slot_Left.assign(ps->defaultPosBuilding_Left.size(), false);
        f.floorClass->floor_Slot_Right.assign(ps->defaultPosBuilding_Right.size(), false);
        f.floorItemSlotClass->floor_Slot_Left.assign(ps->defaultPosItem_Left.size(), false);
        f.floorItemSlotClass->floor_Slot_Middle.assign(ps->defaultPosItem_Middle.size(), false);
        f.floorItemSlotClass->floor_Slot_Right.assign(ps->defaultPosItem_Right.size(), false);
        return f;
    }
    void buildingPass(PatternSystem::QueueFloor& f) {
        for (size_t i = 0; i < ps->building_Script.size(); ++i) {
            for (size_t j = 0; j < ps->patternBuilding[0].stateBuilding_Left.size(); ++j)
                ps->CheckAddBuilding_Left(int(i), int(j), f);
            for (size_t j = 0; j < ps->patternBuilding[0].stateBuilding_Right.size(); ++j)
                ps->CheckAddBuilding_Right(int(i), int(j), f);
        }
    }
};

TEST_F(Placement, FreeBuildingsFillMatchingSlotsInPoolOrder) {
    slots(2, 1);
    pool(2, 4); // template 2 clones at pool indexes 4..7
    // Cell 5 is above the template count, -1 below 1: neither reads the slot array.
    buildingPattern({2, 5}, {2, -1});
    auto f = floor(32);
    buildingPass(f);
    ASSERT_EQ(f.getBuilding.size(), 2u);
    EXPECT_EQ(f.getBuilding[0].get(), ps->building_Script[4].get());
    EXPECT_EQ(f.getBuilding[1].get(), ps->building_Script[5].get());
    EXPECT_EQ(f.floorClass->floor_Slot_Right, (std::vector<bool>{true, false}));

    Building* left = ps->building_Script[4].get();
    EXPECT_EQ(left->entity().parent(), f.floorObj.get());
    EXPECT_EQ(left->transform().localPosition(), glm::vec3(-7, 0, 2));
    EXPECT_EQ(left->transform().eulerAngles(), glm::vec3(0, 180, 0));
    EXPECT_EQ(ps->building_Script[5]->transform().eulerAngles(), glm::vec3(0, 0, 0));
    EXPECT_EQ(ps->building_Script[5]->transform().position(), glm::vec3(7, 0, 34));
    EXPECT_TRUE(left->buildingActive);
}

TEST_F(Placement, BuildingsOnOtherFloorsAreSkipped) {
    slots(1, 1);
    pool(2, 4);
    buildingPattern({2}, {2});
    ps->building_Script[4]->buildingActive = true; // stands on another floor
    auto f = floor(64);
    buildingPass(f);
    ASSERT_EQ(f.getBuilding.size(), 2u);
    EXPECT_EQ(f.getBuilding[0].get(), ps->building_Script[5].get());
    EXPECT_EQ(f.getBuilding[1].get(), ps->building_Script[6].get());
}

// The game's pass stops looking once the floor's free slots are taken and skips templates with no
// free slot left: it must place exactly what trying every building on every slot places.
TEST_F(Placement, FloorPassPlacesWhatTryingEverySlotPlaces) {
    struct Case {
        const char* what;
        int templates, perTemplate;
        Cells left, right;
        std::vector<int> takenLeft; // left slots taken before the pass
        std::vector<int> active;    // pool indexes standing on another floor
        std::vector<int> badIndex;  // pool indexes naming no template
        size_t rightSlots;          // the right slot array's length (the pattern may be longer)
    };
    const std::vector<Case> cases = {
        {"more clones than slots", 3, 4, {1, 2, 3, 1}, {3, 3, 2, 1}, {}, {}, {}, 4},
        {"a template runs out", 2, 2, {2, 2, 2, 1}, {2, 2, 1, 1}, {}, {}, {}, 4},
        {"taken slots and busy clones", 3, 3, {1, 1, 2, 3}, {3, 2, 1, 1}, {0, 2}, {0, 4, 5}, {}, 4},
        {"cells naming nothing", 2, 2, {0, -1, 3, 2}, {7, 1, -5, 2}, {}, {}, {}, 4},
        {"short slot array", 2, 3, {1, 2, 1, 2}, {1, 2, 1, 2}, {}, {}, {}, 2},
        {"clones naming no template", 2, 2, {1, 2, 1, 2}, {1, 2, 1, 2}, {}, {}, {0, 3}, 4},
        {"more templates than counted", 300, 1, {300, 1, 299, 2}, {300, 5, 1, 0}, {1}, {}, {}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ps->building_Pref.clear();
        ps->building_Script.clear();
        ps->patternBuilding.clear();
        ps->patternItem.clear();
        ps->defaultPosBuilding_Left.clear();
        ps->defaultPosBuilding_Right.clear();
        ps->defaultPosItem_Left.clear();
        ps->defaultPosItem_Middle.clear();
        ps->defaultPosItem_Right.clear();
        slots(int(c.left.size()), 1);
        pool(c.templates, c.perTemplate);
        buildingPattern(c.left, c.right);
        itemPattern({0}, {0}, {0});
        for (int i : c.active) ps->building_Script[size_t(i)]->buildingActive = true;
        for (int i : c.badIndex) ps->building_Script[size_t(i)]->buildIndex = i % 2 ? -1 : c.templates;
        auto prepared = [&](float z) {
            auto f = floor(z);
            for (int j : c.takenLeft) f.floorClass->floor_Slot_Left[size_t(j)] = true;
            f.floorClass->floor_Slot_Right.resize(c.rightSlots, false);
            return f;
        };
        auto every = prepared(32);
        buildingPass(every);
        // Park what it placed again, then let the game's pass fill a floor like it.
        for (const auto& ref : every.getBuilding) {
            ref->buildingActive = false;
            ref->entity().setParent(nullptr);
        }
        auto game = prepared(64);
        ps->AddBuildingToFloor(game);
        ASSERT_EQ(game.getBuilding.size(), every.getBuilding.size());
        for (size_t k = 0; k < every.getBuilding.size(); ++k)
            EXPECT_EQ(game.getBuilding[k].get(), every.getBuilding[k].get()) << k;
        EXPECT_EQ(game.floorClass->floor_Slot_Left, every.floorClass->floor_Slot_Left);
        EXPECT_EQ(game.floorClass->floor_Slot_Right, every.floorClass->floor_Slot_Right);
        EXPECT_FALSE(every.getBuilding.empty());
    }
}

TEST_F(Placement, PatternDrawNeverReturnsTheCount) {
    slots(1, 1);
    pool(1, 1);
    for (int p = 0; p < 3; ++p) buildingPattern({0}, {0});
    itemPattern({0}, {0}, {0});
    int seen[3] = {0, 0, 0};
    auto f = floor(32);
    for (int i = 0; i < 300; ++i) {
        ps->AddBuildingToFloor(f);
        ASSERT_GE(ps->randomPattern, 0);
        ASSERT_LT(ps->randomPattern, 3);
        EXPECT_EQ(ps->randomItem, 0);
        ++seen[ps->randomPattern];
    }
    for (int s : seen) EXPECT_GT(s, 50);
}

// ---- Item placement and recycling ----

class Items : public Placement {
protected:
    // Free lists by hand: `sizes[t]` items of template t + 1.
    void freeLists(const std::vector<int>& sizes) {
        itemTemplates(int(sizes.size()));
        for (size_t t = 0; t < sizes.size(); ++t) {
            ps->amountItemSpawn.push_back(sizes[t]);
            ps->item_Type_Script.emplace_back();
            ps->amount_Item_Pattern_Left.push_back(0);
            ps->amount_Item_Pattern_Middle.push_back(0);
            ps->amount_Item_Pattern_Right.push_back(0);
            for (int j = 0; j < sizes[t]; ++j) {
                Entity* e = world.createEntity(std::string(1, char('A' + j)) + std::to_string(t + 1));
                auto* item = e->addComponent<Item>();
                item->itemID = int(t) + 1;
                e->transform().setPosition(ps->posStart);
                ps->item_Type_Script[t].itemList.push_back(item);
            }
        }
    }
    std::vector<std::string> names(const std::vector<engine::Ref<Item>>& list) const {
        std::vector<std::string> out;
        for (const auto& r : list) out.push_back(r->entity().name());
        return out;
    }
};

TEST_F(Items, SlotsTakeTheFrontOfTheirFreeList) {
    slots(1, 8);
    freeLists({1, 0, 3});
    itemPattern({0, 0, 0, 0, 0, 3, 0, 3}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0});
    auto f = floor(32);
    Item* a = freeList(2)[0].get();
    ps->CheckTypeItemFormAdd(f, 0);
    EXPECT_EQ(names(f.getItem), (std::vector<std::string>{"A3", "B3"}));
    EXPECT_EQ(names(freeList(2)), (std::vector<std::string>{"C3"}));
    EXPECT_EQ(a->entity().parent(), f.floorObj.get());
    EXPECT_EQ(a->transform().localPosition(), glm::vec3(-1.8f, 0, 5.5f));
    EXPECT_TRUE(a->itemActive);
    EXPECT_TRUE(f.floorItemSlotClass->floor_Slot_Left[5]);
    EXPECT_TRUE(f.floorItemSlotClass->floor_Slot_Left[7]);
    EXPECT_EQ(ps->amount_Item_Pattern_Left, (Cells{0, 0, 2}));
}

TEST_F(Items, ShortFreeListsLeaveTheLaterSlotsEmpty) {
    slots(1, 4);
    freeLists({1, 0});
    // Left before middle before right; template 2 has no free item; 0, -2 and 7 name nothing.
    itemPattern({0, 2, 0, 1}, {-2, 0, 7, 0}, {1, 0, 0, 0});
    auto f = floor(32);
    ps->CheckTypeItemFormAdd(f, 0);
    EXPECT_EQ(names(f.getItem), (std::vector<std::string>{"A1"}));
    EXPECT_EQ(f.floorItemSlotClass->floor_Slot_Left, (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(f.floorItemSlotClass->floor_Slot_Middle, (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(f.floorItemSlotClass->floor_Slot_Right, (std::vector<bool>{false, false, false, false}));
    EXPECT_TRUE(freeList(0).empty());
}

TEST_F(Items, ReturnedItemsGoToTheBackAndClearTheBounds) {
    slots(1, 2);
    freeLists({0, 0, 2});
    ps->amount_Item_Pattern_Left = {1, 2, 3};
    ps->amount_Item_Pattern_Middle = {4, 5, 6};
    ps->amount_Item_Pattern_Right = {7, 8, 9};
    Item* a = freeList(2)[0].get();
    ps->item_Type_Script[2].itemList.erase(ps->item_Type_Script[2].itemList.begin());
    ps->ReturnItemWithType(*a);
    EXPECT_EQ(names(freeList(2)), (std::vector<std::string>{"B3", "A3"}));
    EXPECT_EQ(ps->amount_Item_Pattern_Left, (Cells{0, 0, 0}));
    EXPECT_EQ(ps->amount_Item_Pattern_Middle, (Cells{0, 0, 0}));
    EXPECT_EQ(ps->amount_Item_Pattern_Right, (Cells{0, 0, 0}));
    // An item whose number names no template drops out of circulation.
    a->itemID = 0;
    ps->ReturnItemWithType(*a);
    EXPECT_EQ(names(freeList(2)), (std::vector<std::string>{"B3", "A3"}));
}

#if !defined(NDEBUG) || defined(LR_ENGINE_ASSERTS)
namespace {
int g_poolFaults = 0;
void countPoolFault(const char*, const char*, const char*, int) { ++g_poolFaults; }
} // namespace

TEST_F(Items, PoolMembershipFaultsTripTheAsserts) {
    // Checked builds: an item returned twice would be handed out to two slots at once, and one
    // handed out while on a floor would leave its first slot.
    slots(1, 2);
    freeLists({2});
    itemPattern({1, 0}, {0, 0}, {0, 0});
    g_poolFaults = 0;
    engine::AssertHandler old = engine::setAssertHandler(&countPoolFault);
    Item* a = freeList(0)[0].get();
    ps->ReturnItemWithType(*a); // still in its pool
    EXPECT_EQ(g_poolFaults, 1);
    ps->item_Type_Script[0].itemList.pop_back();
    a->itemActive = true; // on a floor, yet first in its pool
    auto f = floor(32);
    ps->SetPosItem_Left_For_Type(0, 0, 0, f);
    EXPECT_EQ(g_poolFaults, 2);
    engine::setAssertHandler(old);
}
#endif

TEST_F(Track, ACollectedItemReturnsOnlyWhenItsFloorIsEmptied) {
    smallStreet();
    load();
    settle();
    Item* coin = ps->queneFloor[0].getItem.front().get();
    // Collected: parked and detached, still listed on its floor.
    coin->entity().setParent(nullptr);
    coin->transform().setPosition(ps->posStart);
    const int t = coin->itemID - 1;
    const size_t freeBefore = freeList(t).size();
    step(30);
    EXPECT_EQ(freeList(t).size(), freeBefore);
    runnerAt(64);
    step(2 + 4 + 1); // slots cleared, then the first item of the floor returns
    EXPECT_EQ(freeList(t).back().get(), coin);
    EXPECT_FALSE(coin->itemActive);
    expectPoolsConsistent();
}

// ---- Content check ----

TEST_F(Track, ContentCheckNamesTheFault) {
    using Spoil = void (*)(engine::World&, PatternSystem&);
    struct Case {
        const char* why;
        Spoil spoil;
        const char* error;
    } cases[] = {
        {"no building patterns", [](engine::World&, PatternSystem& p) { p.patternBuilding.clear(); },
         "/patternBuilding: at least one building pattern is needed"},
        {"no item patterns", [](engine::World&, PatternSystem& p) { p.patternItem.clear(); },
         "/patternItem: at least one item pattern is needed"},
        {"side lists differ", [](engine::World&, PatternSystem& p) { p.defaultPosBuilding_Right.pop_back(); },
         "/defaultPosBuilding_Right: 1 building slots, but the left side has 2"},
        {"lane lists differ", [](engine::World&, PatternSystem& p) { p.defaultPosItem_Middle.push_back({}); },
         "/defaultPosItem_Middle: 5 item slots, but the left lane has 4"},
        {"item cell past the lane",
         [](engine::World&, PatternSystem& p) { p.patternItem[0].itemType_Right = {0, 0, 0, 0, 0, 0, 2}; },
         "/patternItem/0/itemType_Right/6: index 6 is beyond the 4 item slots of the lane"},
        {"building cell past the side",
         [](engine::World&, PatternSystem& p) {
             p.patternBuilding[0].stateBuilding_Left = {0, 0, 1};
         },
         "/patternBuilding/0/stateBuilding_Left/2: index 2 is beyond the 2 building slots of the side"},
        {"wrong itemID", [](engine::World&, PatternSystem& p) { p.item_Pref[1]->getComponent<Item>()->itemID = 3; },
         "/item_Pref/1: template \"I1\" has itemID 3, expected its template number 2"},
        {"building template without Building",
         [](engine::World& w, PatternSystem& p) { p.building_Pref[1] = w.createTemplate("Bare"); },
         "/building_Pref/1: template \"Bare\" has no Building component"},
        {"marker without detector",
         [](engine::World& w, PatternSystem& p) { p.spawnObj_Pref = w.createTemplate("Empty"); },
         "/spawnObj_Pref: template \"Empty\" has no ColliderSpawnCheck component"},
    };
    smallStreet(2);
    std::string error;
    EXPECT_TRUE(PatternSystem::validatePatterns(*ps, error)) << error;
    // Values naming no template stay legal anywhere: they place nothing.
    ps->patternItem[0].itemType_Left = {0, 0, 0, 0, -3, 9, 0};
    EXPECT_TRUE(PatternSystem::validatePatterns(*ps, error)) << error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ps = world.createEntity(std::string("Track ") + c.why)->addComponent<PatternSystem>();
        smallStreet(2);
        c.spoil(world, *ps);
        error.clear();
        EXPECT_FALSE(PatternSystem::validatePatterns(*ps, error));
        EXPECT_EQ(error, c.error);
    }
}
