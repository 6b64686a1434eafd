// Physics phase with a runner on a street of coins, a magnet zone riding on it, and a growing
// number of parked or far-away volumes: time and heap allocations per frame, and how many volumes
// the broad phase hands to the exact tests.
#include <benchmark/benchmark.h>

#include "AllocCounter.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/BoxTrigger.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/SphereTrigger.h"

namespace {

struct Counter : engine::Component {
    int entries = 0;
    void onTriggerEnter(engine::Entity&) override { ++entries; }
};

// Runs along z at 20 units/s with gravity onto the floor, wrapping back to the start.
struct Runner : engine::Component {
    float vy = 0;
    void update() override {
        auto* m = entity().getComponent<engine::CharacterMover>();
        float dt = world().time().deltaTime;
        vy = m->isGrounded() ? -1.0f : vy - 25.0f * dt;
        m->move({0, vy * dt, 20.0f * dt});
        if (transform().position().z > 190) transform().setPosition({0, 0, 0}); // a teleport, not swept
    }
};

void buildScene(engine::World& w, int farVolumes) {
    for (int i = 0; i < 10; ++i) {
        auto* c = w.createEntity("Floor")->addComponent<engine::BoxCollider>();
        c->center = {0, -0.5f, float(i) * 20 + 10};
        c->size = {6, 1, 20};
    }
    engine::Entity* r = w.createEntity("Runner");
    r->addComponent<engine::CharacterMover>();
    r->addComponent<Runner>();
    r->addComponent<Counter>();
    engine::Entity* zone = w.createEntity("Magnet", r);
    zone->addComponent<engine::BoxTrigger>()->size = {8, 3, 8};
    zone->addComponent<Counter>();
    for (int i = 0; i < 600; ++i) {
        engine::Entity* coin = w.createEntity("Coin");
        coin->transform().setPosition({float(i % 3) * 1.8f - 1.8f, 1, float(i / 3)});
        coin->addComponent<engine::SphereTrigger>()->radius = 0.4f;
        coin->addComponent<Counter>();
    }
    for (int i = 0; i < farVolumes; ++i) {
        engine::Entity* e = w.createEntity("Parked");
        // Half parked on one spot under the street, half spread far ahead.
        e->transform().setPosition(i % 2 ? glm::vec3(0, -50, 0) : glm::vec3(float(i % 7), 1, 400.0f + float(i)));
        e->addComponent<engine::BoxTrigger>();
        e->addComponent<Counter>();
    }
}

void BM_PhysicsFrame(benchmark::State& state) {
    engine::World w;
    engine::PhysicsSystem physics(w);
    buildScene(w, int(state.range(0)));
    for (int i = 0; i < 600; ++i) w.step(1.0 / 30); // warm-up: one full lap, buffers at size
    size_t before = lrbench::allocations();
    int64_t frames = 0;
    double candidates = 0, tests = 0;
    for (auto _ : state) {
        w.step(1.0 / 30);
        ++frames;
        candidates += physics.stats().candidates;
        tests += physics.stats().narrowTests;
    }
    state.counters["allocs_per_frame"] = double(lrbench::allocations() - before) / double(frames);
    state.counters["candidates"] = candidates / double(frames);
    state.counters["narrow_tests"] = tests / double(frames);
}
BENCHMARK(BM_PhysicsFrame)->Arg(0)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);

void BM_CharacterMove(benchmark::State& state) {
    engine::World w;
    engine::PhysicsSystem physics(w);
    buildScene(w, 0);
    w.step(1.0 / 60);
    auto* m = w.findByName("Runner")->getComponent<engine::CharacterMover>();
    for (auto _ : state) {
        m->move({0.01f, -0.05f, 0.0f});
        m->move({-0.01f, -0.05f, 0.0f});
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_CharacterMove);

} // namespace

BENCHMARK_MAIN();
