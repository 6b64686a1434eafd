// Rendering cost of a steady run frame at 1280 x 720 on SDL's offscreen driver, against
// references measured in the same process, interleaved frame by frame: one full-screen textured,
// lit layer (a quad filling the view), and a street corridor of 240 lit, textured boxes drawn in
// one instanced draw and in sixteen. Each figure is the median over the measured frames of render + glFinish. Also
// reports the run frame's draw calls, triangles, instance bytes uploaded per frame (what moved), the renderer's own
// heap allocations per frame (operator new; the GL driver's mallocs are apart) and its own main-thread time (its code
// without the GL calls, measured on every other frame: the GL call stopwatches stay out of the wall figures).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#if defined(LR_HAVE_SDL)
#include "AllocCounter.h"
#include "RunScene.h"
#include "WorldRenderer.h"
#include "engine/backend/gl/GlRenderer.h"
#include "engine/backend/sdl/SdlWindow.h"
#include "engine/content/procedural/MeshGen.h"
#include "engine/content/procedural/TextureGen.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameBuilder.h"
#include "engine/render/Light.h"
#include "engine/render/MaterialData.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextureData.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1280, kHeight = 720;

/// CPU time of the whole process (the rasteriser's worker threads included), milliseconds.
double cpuMs() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// The street's road texture at 256 x 256 with its default colours, added under the name.
engine::TextureRef addRoadTexture(engine::World& world, const char* name) {
    using namespace engine;
    texgen::Params p;
    p.kind = "road";
    p.width = p.height = 256;
    for (const auto& s : texgen::findKind("road")->params) {
        if (s.type == texgen::ParamType::Color)
            p.colors[s.name] = s.color;
        else
            p.numbers[s.name] = s.number;
    }
    auto tex = std::make_shared<TextureData>();
    tex->width = tex->height = 256;
    tex->generate = [p](uint8_t* rgba) { texgen::generate(p, rgba); };
    TextureRef t;
    t.id = world.assets().add(AssetKind::Texture, name, tex);
    return t;
}

/// A world showing one textured, lit quad that fills the whole view.
struct Baseline {
    engine::World world;
    Baseline() {
        using namespace engine;
        TextureRef t = addRoadTexture(world, "layer");
        auto mat = std::make_shared<MaterialData>();
        mat->mainTexture = t;
        mat->tiling = {4, 4};
        MaterialRef m;
        m.id = world.assets().add(AssetKind::Material, "layer", mat);
        auto mesh = std::make_shared<MeshData>(meshgen::quad({16, 9}, {0, 0, 5}, 2, -1, {1, 1}, glm::vec4(1)));
        MeshRef me;
        me.id = world.assets().add(AssetKind::Mesh, "layer", mesh);

        Entity* cam = world.createEntity("Camera");
        cam->setTag("MainCamera");
        cam->addComponent<Camera>();
        Entity* sun = world.createEntity("Sun");
        sun->transform().setLocalEulerAngles({30, 20, 0});
        sun->addComponent<Light>();
        Entity* layer = world.createEntity("Layer");
        auto* mr = layer->addComponent<MeshRenderer>();
        mr->mesh = me;
        mr->material = m;
        world.step(1.0 / 60);
    }
};

/// The reference the run frame is held to: 240 textured, lit boxes standing as the two sides of
/// a street corridor seen from the runner's eye, drawn by the same renderer and shading model,
/// with one material (one instanced draw) or sixteen (sixteen draws).
struct Corridor {
    engine::World world;
    explicit Corridor(int materials) {
        using namespace engine;
        TextureRef t = addRoadTexture(world, "wall");
        std::vector<MaterialRef> mats;
        for (int i = 0; i < materials; ++i) {
            auto mat = std::make_shared<MaterialData>();
            mat->mainTexture = t;
            mat->color = Color{0.7f + 0.02f * float(i), 0.8f, 0.9f - 0.02f * float(i), 1};
            MaterialRef m;
            m.id = world.assets().add(AssetKind::Material, "wall" + std::to_string(i), mat);
            mats.push_back(m);
        }
        MeshRef box;
        box.id = world.assets().add(
            AssetKind::Mesh, "box",
            std::make_shared<MeshData>(meshgen::box({1, 1, 1}, {0, 0.5f, 0}, glm::vec4(1), glm::vec4(1))));
        Entity* cam = world.createEntity("Camera");
        cam->setTag("MainCamera");
        cam->addComponent<Camera>();
        cam->transform().setLocalPosition({0, 2.5f, -4});
        cam->transform().setLocalEulerAngles({12, 0, 0});
        Entity* sun = world.createEntity("Sun");
        sun->transform().setLocalEulerAngles({30, 20, 0});
        sun->addComponent<Light>();
        // Two rows of 120 buildings, 4 m deep and 6 to 14 m tall, on either side of a 10 m street.
        for (int i = 0; i < 240; ++i) {
            Entity* e = world.createEntity("Box");
            float side = i % 2 ? 1.0f : -1.0f;
            int k = i / 2;
            e->transform().setLocalPosition({side * 7.0f, 0, float(k) * 1.0f});
            e->transform().setLocalScale({4, 6.0f + float((k * 7) % 9), 1.0f});
            auto* mr = e->addComponent<MeshRenderer>();
            mr->mesh = box;
            mr->material = mats[size_t(i % materials)];
        }
        world.step(1.0 / 60);
    }
};

void BM_RenderRunFrameVsLayer(benchmark::State& state) {
    engine::SdlWindow window;
    engine::WindowConfig config;
    config.width = kWidth;
    config.height = kHeight;
    config.vsync = false;
    std::string error;
    if (!window.open(config, error)) {
        state.SkipWithError(("no GLES context: " + error).c_str());
        return;
    }
    lrbench::RunScene scene;
    if (!scene.start()) {
        state.SkipWithError("run scene did not start");
        return;
    }
    scene.warmUp(900);
    Baseline base;
    Corridor one(1), sixteen(16);
    // One renderer each: their GPU caches are keyed by asset ids, which the worlds share.
    lrbench::WorldRenderer runRenderer, layerRenderer, oneRenderer, sixteenRenderer;
    if (!runRenderer.init(error) || !layerRenderer.init(error) || !oneRenderer.init(error) ||
        !sixteenRenderer.init(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int i = 0; i < 600; ++i) { // uploads and texture generation happen here, not in the figures
        scene.frame();
        runRenderer.draw(*scene.context().world, kWidth, kHeight);
        layerRenderer.draw(base.world, kWidth, kHeight);
        oneRenderer.draw(one.world, kWidth, kHeight);
        sixteenRenderer.draw(sixteen.world, kWidth, kHeight);
        runRenderer.finish();
    }
    std::vector<double> run, layer, runCpu, layerCpu, ref1, ref16, own, runSubmit, ref16Submit;
    for (auto* v : {&run, &layer, &runCpu, &layerCpu, &ref1, &ref16, &own, &runSubmit, &ref16Submit})
        v->reserve(1 << 16);
    // Render + glFinish; `submit` gets the part until render() returns: the main thread's work,
    // ours and the driver's (its vertex processing and binning), before the rasteriser's threads
    // are given the frame.
    auto timed = [](lrbench::WorldRenderer& r, engine::World& w, std::vector<double>* submit = nullptr) {
        Clock::time_point t0 = Clock::now();
        r.draw(w, kWidth, kHeight);
        if (submit) submit->push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        r.finish();
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    int64_t uploaded = 0, frames = 0;
    size_t renderAllocs = 0;
    for (auto _ : state) {
        scene.frame();
        runRenderer.finish();
        if (frames % 2 == 1) {
            // The own-time frame: the same work, its GL calls timed; kept out of the other figures.
            runRenderer.setOwnTiming(true);
            runRenderer.draw(*scene.context().world, kWidth, kHeight);
            runRenderer.setOwnTiming(false);
            runRenderer.finish();
            own.push_back(runRenderer.stats().ownMs);
            uploaded += runRenderer.stats().instanceBytesUploaded;
            ++frames;
            window.swap();
            continue;
        }
        size_t a0 = lrbench::allocations();
        double c0 = cpuMs();
        Clock::time_point t0 = Clock::now();
        runRenderer.draw(*scene.context().world, kWidth, kHeight);
        runSubmit.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        runRenderer.finish();
        Clock::time_point t1 = Clock::now();
        double c1 = cpuMs();
        renderAllocs += lrbench::allocations() - a0; // operator new only: the C driver's mallocs are not ours
        layerRenderer.draw(base.world, kWidth, kHeight);
        layerRenderer.finish();
        Clock::time_point t2 = Clock::now();
        double c2 = cpuMs();
        runCpu.push_back(c1 - c0);
        layerCpu.push_back(c2 - c1);
        run.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        layer.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        ref1.push_back(timed(oneRenderer, one.world));
        ref16.push_back(timed(sixteenRenderer, sixteen.world, &ref16Submit));
        uploaded += runRenderer.stats().instanceBytesUploaded;
        ++frames;
        window.swap();
    }
    const engine::RenderStats& st = runRenderer.stats();
    double r = median(run), l = median(layer);
    state.counters["run_ms"] = r;
    state.counters["layer_ms"] = l;
    state.counters["ratio"] = l > 0 ? r / l : 0;
    // Against the 240-box corridor: one draw, and sixteen draws as the run frame has about.
    double c1 = median(ref1), c16 = median(ref16);
    state.counters["corridor1_ms"] = c1;
    state.counters["corridor16_ms"] = c16;
    state.counters["vs_corridor1"] = c1 > 0 ? r / c1 : 0;
    state.counters["vs_corridor16"] = c16 > 0 ? r / c16 : 0;
    state.counters["run_submit_ms"] = median(runSubmit);
    state.counters["corridor16_submit_ms"] = median(ref16Submit);
    // CPU time (all threads) drifts far less than wall time on a shared machine.
    double rc = median(runCpu), lc = median(layerCpu);
    state.counters["run_cpu_ms"] = rc;
    state.counters["own_ms"] = median(own);
    state.counters["layer_cpu_ms"] = lc;
    state.counters["cpu_ratio"] = lc > 0 ? rc / lc : 0;
    state.counters["draw_calls"] = st.drawCalls;
    state.counters["triangles"] = st.triangles;
    state.counters["instances"] = st.instances;
    state.counters["allocs_per_frame"] = run.empty() ? 0 : double(renderAllocs) / double(run.size());
    state.counters["upload_B_per_frame"] = frames ? double(uploaded) / double(frames) : 0;
}
/// The renderer's description of a steady run frame (what it walks, culls and batches), without
/// GL: the median time of FrameBuilder::build after each simulated frame, with the caches first
/// swept by a buffer larger than the last-level cache, as the rasteriser's threads leave them in a
/// window (`cold_us`), and without the sweep (`warm_us`).
void BM_FrameDescription(benchmark::State& state) {
    lrbench::RunScene scene;
    if (!scene.start()) {
        state.SkipWithError("run scene did not start");
        return;
    }
    scene.warmUp(900);
    engine::FrameBuilder builder;
    std::vector<uint8_t> sweep(size_t(96) << 20, 1);
    uint64_t sink = 0;
    std::vector<double> cold, warm;
    size_t renderers = 0, instances = 0;
    for (auto _ : state) {
        scene.frame();
        for (size_t i = 0; i < sweep.size(); i += 64) sink += ++sweep[i];
        Clock::time_point t0 = Clock::now();
        const engine::FrameDescription& f = builder.build(*scene.context().world, kWidth, kHeight);
        Clock::time_point t1 = Clock::now();
        builder.build(*scene.context().world, kWidth, kHeight);
        Clock::time_point t2 = Clock::now();
        cold.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        warm.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
        renderers = scene.context().world->componentsOf(engine::componentTypeOf<engine::MeshRenderer>()).size();
        instances = 0;
        for (const engine::FrameBatch& b : f.batches) instances += b.instances.size();
    }
    benchmark::DoNotOptimize(sink);
    state.counters["cold_us"] = median(cold);
    state.counters["warm_us"] = median(warm);
    state.counters["renderers"] = double(renderers);
    state.counters["instances"] = double(instances);
}
BENCHMARK(BM_FrameDescription)->Unit(benchmark::kMillisecond)->Iterations(400);

BENCHMARK(BM_RenderRunFrameVsLayer)->Unit(benchmark::kMillisecond)->Iterations(600);

} // namespace

int main(int argc, char** argv) {
    // Offscreen unless a driver was chosen: the same figures with or without a display.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#else
int main() { return 0; }
#endif
