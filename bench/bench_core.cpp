// One frame of a world with 500 entities and 50 running routines, and heap allocations per frame;
// loading and shutting down a scene of many plain entities, staged directly and read from a file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "AllocCounter.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/World.h"

namespace {

struct Spinner : engine::Component {
    float angle = 0;
    void update() override {
        angle += 90.0f * world().time().deltaTime;
        transform().setLocalEulerAngles({0, angle, 0});
    }
};

struct Stepper : engine::Component {
    int steps = 0;
    engine::Routine loop() {
        for (;;) {
            ++steps;
            co_await engine::nextFrame();
            co_await engine::seconds(0.05);
        }
    }
    engine::Routine shortLived() {
        co_await engine::nextFrame();
        ++steps;
    }
    void update() override {
        // Start and finish a routine every frame: exercises the frame pool.
        startRoutine(shortLived());
    }
};

void buildScene(engine::World& w) {
    for (int i = 0; i < 500; ++i) {
        engine::Entity* e = w.createEntity("e");
        e->transform().setPosition({float(i % 10), 0, float(i / 10)});
        if (i % 2 == 0) e->addComponent<Spinner>();
        if (i < 50) {
            auto* s = e->addComponent<Stepper>();
            s->startRoutine("loop", s->loop());
        }
    }
}

void BM_CoreFrame(benchmark::State& state) {
    engine::World w;
    buildScene(w);
    for (int i = 0; i < 120; ++i) w.step(1.0 / 60); // warm-up: pools and lists reach their size
    size_t before = lrbench::allocations();
    int64_t frames = 0;
    for (auto _ : state) {
        w.step(1.0 / 60);
        ++frames;
    }
    size_t allocs = lrbench::allocations() - before;
    state.counters["allocs_per_frame"] = double(allocs) / double(frames);
    state.counters["routines"] = double(w.routineCount());
}
BENCHMARK(BM_CoreFrame)->Unit(benchmark::kMicrosecond);

// Stages N plain root entities, as the content loader does for a scene file.
class PlainScene final : public engine::SceneSource {
public:
    explicit PlainScene(int count) : m_count(count) {}
    const std::vector<std::string>& buildList() const override { return m_list; }
    std::vector<engine::Entity*> stageScene(engine::World& world, const std::string&) override {
        std::vector<engine::Entity*> roots;
        roots.reserve(size_t(m_count));
        for (int i = 0; i < m_count; ++i) roots.push_back(world.createStaged("e"));
        return roots;
    }

private:
    int m_count;
    std::vector<std::string> m_list{"plain"};
};

// Loading a scene of N entities and shutting it down: both must grow linearly with N.
void BM_SceneLoadAndShutdown(benchmark::State& state) {
    PlainScene source(int(state.range(0)));
    for (auto _ : state) {
        engine::World w;
        w.setSceneSource(&source);
        w.loadSceneNow("plain");
        w.shutdown();
    }
    state.counters["entities"] = double(state.range(0));
}
BENCHMARK(BM_SceneLoadAndShutdown)->Arg(40000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

// The same scene as a content file: read, parsed (duplicate keys refused) and staged by the content
// loader, then shut down. Both the parse and the staging must grow linearly with N.
class PlainSceneFile {
public:
    explicit PlainSceneFile(int count) {
        m_dir = std::filesystem::temp_directory_path() /
                ("lr_bench_plain_" + std::to_string(::getpid()) + "_" + std::to_string(count));
        std::filesystem::create_directories(m_dir / "scenes");
        std::ofstream(m_dir / "build.json") << R"({"scenes": ["plain"]})";
        std::ofstream scene(m_dir / "scenes/plain.json");
        scene << "{\"entities\": [\n";
        for (int i = 0; i < count; ++i) scene << (i ? ",\n" : "") << "  {\"name\": \"e" << i << "\"}";
        scene << "\n]}\n";
    }
    ~PlainSceneFile() { std::filesystem::remove_all(m_dir); }
    std::string path() const { return m_dir.string(); }

private:
    std::filesystem::path m_dir;
};

void BM_SceneFileLoadAndShutdown(benchmark::State& state) {
    PlainSceneFile file(int(state.range(0)));
    engine::ContentLoader loader(file.path());
    {
        engine::World first;
        loader.loadAll(first);
        loader.checkScenes(first, "plain"); // collects the start-up parse: each load below reads the file
    }
    for (auto _ : state) {
        engine::World w;
        w.setSceneSource(&loader);
        w.loadSceneNow("plain");
        w.shutdown();
    }
    state.counters["entities"] = double(state.range(0));
}
BENCHMARK(BM_SceneFileLoadAndShutdown)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
