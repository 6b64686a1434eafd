// Animation phase: clip players on rigs of 16 bones, cross-fading between three clips every
// second; time and heap allocations per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "AllocCounter.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/ClipData.h"
#include "engine/animation/ClipPlayer.h"
#include "engine/core/World.h"

namespace {

// Builds animated rigs in a world, steps it at 60 frames a second and divides the heap allocations
// by the frames measured. Each rig's root carries a ClipPlayer and a Switcher, which asks that
// player for a clip by name from this array. The names must therefore match those given to
// makeClip, and the array's length is the 3 in Switcher's modulo.
const char* const kClips[] = {"Run", "Jump", "Roll"};

struct Switcher : engine::Component {
    float t = 0;
    int current = 0;
    void update() override {
        // The request is repeated on each frame, not just on a switch, so repeated calls for the
        // current clip are part of the measured cost.
        t += world().time().deltaTime;
        if (t > 1) {
            t = 0;
            current = (current + 1) % 3;
        }
        entity().getComponent<engine::ClipPlayer>()->crossFade(kClips[current], 0.2f);
    }
};

engine::ClipRef makeClip(engine::World& w, const char* name, float length, bool loop) {
    auto c = std::make_shared<engine::ClipData>();
    c->length = length;
    c->loop = loop;
    // Paths match the Hips/BoneN entities built below the root. A bone gets nine keys, ends
    // included: with length 0.8, key 4 falls at 0.4 s.
    for (int b = 0; b < 16; ++b) {
        engine::ClipTrack t;
        t.path = "Hips/Bone" + std::to_string(b);
        t.property = engine::ClipProperty::Rotation;
        for (int k = 0; k <= 8; ++k) {
            glm::vec3 e(float(k * 10 + b), float(b), 0);
            t.keys.push_back({length * float(k) / 8, e});
            t.rotations.push_back(engine::eulerToQuat(e));
        }
        c->tracks.push_back(t);
        // push_back copied the rotation track, so t can be reused for a position track with the
        // same keys but no quaternions.
        t.property = engine::ClipProperty::Position;
        t.rotations.clear();
        c->tracks.push_back(t);
    }
    engine::ClipRef r;
    r.id = w.assets().add(engine::AssetKind::Clip, name, c);
    return r;
}

void BM_AnimationFrame(benchmark::State& state) {
    engine::World w;
    engine::AnimationSystem animation(w);
    std::vector<engine::ClipRef> clips = {makeClip(w, "Run", 0.66f, true), makeClip(w, "Jump", 0.8f, false),
                                          makeClip(w, "Roll", 0.5f, false)};
    for (int p = 0; p < state.range(0); ++p) {
        engine::Entity* root = w.createEntity("Player");
        engine::Entity* hips = w.createEntity("Hips", root);
        for (int b = 0; b < 16; ++b) w.createEntity("Bone" + std::to_string(b), hips);
        root->addComponent<engine::ClipPlayer>()->clips = clips;
        root->addComponent<Switcher>();
    }
    // Four simulated seconds take the Switcher through all three clips and back to Run before
    // counting starts.
    for (int i = 0; i < 240; ++i) w.step(1.0 / 60);
    size_t before = lrbench::allocations();
    int64_t frames = 0;
    for (auto _ : state) {
        w.step(1.0 / 60);
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(lrbench::allocations() - before) / double(frames);
}
BENCHMARK(BM_AnimationFrame)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
