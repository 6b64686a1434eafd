// The street while a runner crosses it at speed 20: floors recycled one step per frame, buildings
// and items placed and returned; time and heap allocations per frame once the pools are loaded.
#include <benchmark/benchmark.h>

#include <string>

#include "AllocCounter.h"
#include "engine/core/World.h"
#include "game/items/Item.h"
#include "game/track/Building.h"
#include "game/track/ColliderSpawnCheck.h"
#include "game/track/PatternSystem.h"

namespace {

// A street of the run scene's size: 8 building slots a side, 31 item slots a lane, 6 building and
// 9 item templates, 6 building and 16 item patterns of about 30 items each.
game::PatternSystem* buildStreet(engine::World& w) {
    auto* ps = w.createEntity("Track")->addComponent<game::PatternSystem>();
    for (int j = 0; j < 8; ++j) {
        ps->defaultPosBuilding_Left.push_back({-7, 0, 2 + 4.0f * j});
        ps->defaultPosBuilding_Right.push_back({7, 0, 2 + 4.0f * j});
    }
    for (int s = 0; s < 31; ++s) {
        ps->defaultPosItem_Left.push_back({-1.8f, 0, 0.5f + s});
        ps->defaultPosItem_Middle.push_back({0, 0, 0.5f + s});
        ps->defaultPosItem_Right.push_back({1.8f, 0, 0.5f + s});
    }
    for (int k = 0; k < 6; ++k) {
        engine::Entity* t = w.createTemplate("B" + std::to_string(k));
        t->addComponent<game::Building>();
        w.createTemplate("Body", t);
        ps->building_Pref.push_back(t);
    }
    for (int k = 0; k < 9; ++k) {
        engine::Entity* t = w.createTemplate("I" + std::to_string(k));
        t->addComponent<game::Item>()->itemID = k + 1;
        w.createTemplate("Mesh", t);
        ps->item_Pref.push_back(t);
    }
    engine::Entity* marker = w.createTemplate("SpawnMarker");
    marker->addComponent<game::ColliderSpawnCheck>();
    ps->spawnObj_Pref = marker;
    ps->floor_Pref = w.createTemplate("Floor");
    for (int p = 0; p < 6; ++p) {
        game::PatternSystem::SetBuilding b;
        for (int j = 0; j < 8; ++j) {
            b.stateBuilding_Left[size_t(j)] = 1 + (p + j) % 6;
            b.stateBuilding_Right[size_t(j)] = 1 + (p + 2 * j) % 6;
        }
        ps->patternBuilding.push_back(b);
    }
    for (int p = 0; p < 16; ++p) {
        game::PatternSystem::SetItem it;
        for (int s = 0; s < 31; ++s) {
            if ((s + p) % 3 == 0) it.itemType_Left[size_t(s)] = 1;
            if ((s + p) % 3 == 1) it.itemType_Middle[size_t(s)] = 1 + (s + p) % 9;
            if ((s + 2 * p) % 5 == 0) it.itemType_Right[size_t(s)] = 9;
        }
        ps->patternItem.push_back(it);
    }
    return ps;
}

void BM_TrackStreamingFrame(benchmark::State& state) {
    engine::World w;
    game::PatternSystem* ps = buildStreet(w);
    for (int i = 0; i < 5000 && !ps->loadingComplete; ++i) w.step(1.0 / 60);
    engine::Entity* runner = w.createEntity("Runner");
    runner->setTag("Player");
    const float speed = 20;
    float z = 0;
    // Warm up: a few recycles so routine frames and lists reach their steady size.
    for (int i = 0; i < 600; ++i) {
        z += speed / 60;
        runner->transform().setPosition({0, 0, z});
        w.step(1.0 / 60);
    }
    size_t frames = 0;
    const size_t before = lrbench::allocations();
    for (auto _ : state) {
        z += speed / 60;
        runner->transform().setPosition({0, 0, z});
        w.step(1.0 / 60);
        ++frames;
    }
    state.counters["allocs/frame"] = double(lrbench::allocations() - before) / double(frames ? frames : 1);
    state.counters["floorsAhead"] = double(ps->posFloorLast.z - z);
}
BENCHMARK(BM_TrackStreamingFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
