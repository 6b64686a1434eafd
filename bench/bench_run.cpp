// A runner on a long flat floor with the run state, the director, clips and the sound manager,
// changing lane every half second and jumping every second: time and heap allocations per frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "AllocCounter.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/ClipData.h"
#include "engine/animation/ClipPlayer.h"
#include "engine/backend/headless/HeadlessAudio.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/player/AnimationManager.h"
#include "game/player/Controller.h"
#include "game/presentation/SoundManager.h"
#include "game/run/GameAttribute.h"
#include "game/run/GameController.h"
#include "game/track/PatternSystem.h"

namespace {

// Times a minimal run world and counts its heap allocations. The benchmark builds a world with its
// systems, a disabled track, one long floor, sounds, a player template with synthetic clips made
// here, and a director that receives the template. Each frame then feeds scripted keys, begins the
// input frame and steps the world by a sixtieth of a second. Warm-up frames run before the
// allocation count is read, so setup stays out of the per-frame figure.
engine::ClipRef addClip(engine::World& w, const char* name, float length, bool loop) {
    auto c = std::make_shared<engine::ClipData>();
    c->name = name;
    c->length = length;
    c->loop = loop;
    for (const char* part : {"Body", "Body/LegL", "Body/LegR", "Body/ArmL", "Body/ArmR"}) {
        engine::ClipTrack t;
        t.path = part;
        t.property = engine::ClipProperty::Rotation;
        // Five keys at 0, 1/4, 1/2, 3/4 and all of the length swing between -30 and 30 degrees:
        // -30, 30, -30, 30, -30. First and last match, so a looping clip wraps without a jump.
        // Keys and rotations are filled in step, one quaternion per key.
        for (int k = 0; k <= 4; ++k) {
            glm::vec3 e(float(k % 2 ? 30 : -30), 0, 0);
            t.keys.push_back({length * float(k) / 4, e});
            t.rotations.push_back(engine::eulerToQuat(e));
        }
        c->tracks.push_back(t);
    }
    engine::ClipRef r;
    r.id = w.assets().add(engine::AssetKind::Clip, name, c);
    return r;
}

void BM_RunnerFrame(benchmark::State& state) {
    // Declared before the systems built on it, so it is destroyed after them.
    engine::World w;
    engine::Input input;
    w.setService<engine::Input>(&input);
    engine::PhysicsSystem physics(w);
    engine::AnimationSystem animation(w);
    engine::HeadlessAudio audio(w);

    w.createEntity("RunState")->addComponent<game::GameAttribute>();
    auto* track = w.createEntity("Track")->addComponent<game::PatternSystem>();
    // With the component disabled, the loading flag is set by hand.
    track->setEnabled(false);
    track->loadingComplete = true;
    game::PatternSystem::instance = track;
    auto* floor = w.createEntity("Floor")->addComponent<engine::BoxCollider>();
    // The box spans z from -50 to 10050 and its top lies at y = 0.
    floor->center = {0, -0.5f, 5000};
    floor->size = {9, 1, 10100};
    auto* sound = w.createEntity("Sound")->addComponent<game::SoundManager>();
    for (const char* name : {"GetCoin", "HitOBJ", "GetItem", "Jump", "Step", "Roll"}) {
        game::SoundManager::SoundGroup g;
        g.audioClip.id = w.assets().add(engine::AssetKind::Sound, name, nullptr);
        g.soundName = name;
        sound->sound_List.push_back(g);
    }

    engine::Entity* t = w.createTemplate("Player");
    t->setTag("Player");
    engine::Entity* body = w.createTemplate("Body", t);
    // This hierarchy has to match the track paths in addClip, such as Body/LegL.
    for (const char* part : {"LegL", "LegR", "ArmL", "ArmR"}) w.createTemplate(part, body);
    auto* c = t->addComponent<game::Controller>();
    c->gravity = 30;
    c->jumpValue = 10;
    c->keyInput = true;
    c->touchInput = true;
    auto* mover = t->addComponent<engine::CharacterMover>();
    mover->radius = 0.35f;
    mover->height = 1.8f;
    // Half of the height 1.8, which puts the bottom of the mover at the entity's origin.
    mover->center = {0, 0.9f, 0};
    mover->skinWidth = 0.02f;
    auto* anim = t->addComponent<game::AnimationManager>();
    auto* clips = t->addComponent<engine::ClipPlayer>();
    struct C {
        const char* name;
        float length;
        bool loop;
        game::AnimationManager::AnimationSet* set;
    };
    for (C k : {C{"Run", 0.66f, true, &anim->run}, C{"TurnLeft", 0.3f, false, &anim->turnLeft},
                C{"TurnRight", 0.3f, false, &anim->turnRight}, C{"JumpUp", 0.3f, false, &anim->jumpUp},
                C{"JumpLoop", 0.6f, true, &anim->jumpLoop}, C{"JumpDown", 0.25f, false, &anim->jumpDown},
                C{"Roll", 0.9f, false, &anim->roll}, C{"Dead", 1.0f, false, &anim->dead}}) {
        // The same clip reference goes into both the animation set and the player's clip list.
        k.set->animation = addClip(w, k.name, k.length, k.loop);
        clips->clips.push_back(k.set->animation);
    }
    auto* director = w.createEntity("Director")->addComponent<game::GameController>();
    director->patSysm = track;
    director->playerPref = t;

    int frame = 0;
    auto stepFrame = [&] {
        // A lane change every half second (left, right alternately) and a jump every second.
        const int f = frame++ % 60;
        // The counter has already been incremented here. At f = 0 it is 1, giving D; at f = 30 it
        // is 31, giving A. Press and release one frame later fall in the same half, so the key
        // released is the one pressed.
        const engine::Key lane = (frame / 30) % 2 ? engine::Key::A : engine::Key::D;
        if (f == 0 || f == 30) input.keyEvent(lane, true);
        if (f == 1 || f == 31) input.keyEvent(lane, false);
        if (f == 15) input.keyEvent(engine::Key::W, true);
        if (f == 16) input.keyEvent(engine::Key::W, false);
        input.beginFrame();
        w.step(1.0 / 60);
        // Keep the runner on the floor however long the benchmark runs.
        if (game::Controller* runner = game::Controller::instace.get()) {
            const glm::vec3 p = runner->transform().position();
            // Only z is reset, so a lane change or jump in progress keeps its x and y. The limit
            // leaves 1050 units of floor ahead.
            if (p.z > 9000) runner->transform().setPosition({p.x, p.y, 0});
        }
    };
    // Four simulated seconds, so four full cycles of lane changes and jumps precede the count.
    for (int i = 0; i < 240; ++i) stepFrame();
    const size_t before = lrbench::allocations();
    int64_t frames = 0;
    for (auto _ : state) {
        stepFrame();
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(lrbench::allocations() - before) / double(frames);
    // The static pointer would outlive this call's world, and Google Benchmark may call the
    // function again.
    game::PatternSystem::instance = nullptr;
}
BENCHMARK(BM_RunnerFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
