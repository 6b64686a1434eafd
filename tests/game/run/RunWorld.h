// A small run scene built in code: run state, director, a flat floor from z = -30 to 330, a camera,
// the sound manager with the six effects, a runner template like the real one (capsule, clips,
// magnet and coin zones), and a track whose loading flag the test sets. Input is latched before
// every frame, as the runner's backend does.
#pragma once
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/AnimationSystem.h"
#include "engine/animation/ClipData.h"
#include "engine/animation/ClipPlayer.h"
#include "engine/backend/headless/HeadlessAudio.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/BoxTrigger.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/SphereTrigger.h"
#include "game/GameStatics.h"
#include "game/hud/GUIManager.h"
#include "game/items/CoinRotation.h"
#include "game/items/DestroyEffect.h"
#include "game/items/Item.h"
#include "game/items/ItemRotate.h"
#include "game/items/Magnet.h"
#include "game/levels/mainmanu.h"
#include "game/player/AnimationManager.h"
#include "game/player/Controller.h"
#include "game/presentation/CameraFollow.h"
#include "game/presentation/SoundManager.h"
#include "game/run/GameAttribute.h"
#include "game/run/GameController.h"
#include "game/track/Building.h"
#include "game/track/PatternSystem.h"
#include "support/WorldFixture.h"

namespace lrtest {

using game::AnimationManager;
using game::Controller;
using game::GameAttribute;
using game::GameController;
using game::Item;
using Action = game::AnimationManager::AnimationHandle;
using Dir = game::Controller::DirectionInput;
using Lane = game::Controller::Position;

/// Clears the game's singletons and level statics so tests do not see each other's objects.
inline void resetGameStatics() { game::resetStatics(); }

// Base for tests that need a whole run. The constructor builds the scene but steps nothing, so a
// test can still adjust parts or the runner template before calling spawnRunning(), or drive
// loading itself with finishLoading() and frame(). The runner is reached through player(), which
// is null until it has spawned.
class RunWorld : public WorldFixture {
protected:
    static constexpr double kDt = 1.0 / 60.0;

    RunWorld() : physics(world), animation(world), audio(world) {
        // Done before anything is created, so the new components never meet pointers to objects of
        // an earlier test's world.
        resetGameStatics();
        world.setService<engine::Input>(&input);

        runState = world.createEntity("RunState");
        run = runState->addComponent<GameAttribute>();

        engine::Entity* trackEntity = world.createEntity("Track");
        // Only its flags are used: its own loading never runs here.
        track = trackEntity->addComponent<game::PatternSystem>();
        // Disabled before the first step, so loadingComplete changes only when a test sets it.
        track->setEnabled(false);
        // Has to follow resetGameStatics(), which clears the singletons.
        game::PatternSystem::instance = track;

        engine::Entity* floor = world.createEntity("Floor");
        auto* box = floor->addComponent<engine::BoxCollider>();
        // A centre at y -0.5 with height 1 puts the top face at y 0, where the runner stands. In
        // z, 150 plus and minus 180 gives -30 to 330, and in x the floor reaches 4.5 to each side.
        box->center = {0, -0.5f, 150};
        box->size = {9, 1, 360};

        engine::Entity* cam = world.createEntity("Main Camera");
        cam->setTag("MainCamera");
        camera = cam->addComponent<game::CameraFollow>();

        engine::Entity* soundEntity = world.createEntity("Sound");
        sound = soundEntity->addComponent<game::SoundManager>();
        // Each name serves both as the asset's name and as the group's soundName. No sample data
        // is attached, as the headless audio plays nothing aloud.
        for (const char* name : {"GetCoin", "HitOBJ", "GetItem", "Jump", "Step", "Roll"}) {
            game::SoundManager::SoundGroup g;
            g.audioClip.id = world.assets().add(engine::AssetKind::Sound, name, nullptr);
            g.soundName = name;
            sound->sound_List.push_back(g);
        }

        // Must come before makePlayerTemplate(), which takes the filled clipRefs and looks the
        // clips up by name.
        makeClips();
        playerTemplate = makePlayerTemplate();

        engine::Entity* director = world.createEntity("Director");
        gc = director->addComponent<GameController>();
        gc->patSysm = track;
        gc->cameraFol = camera;
        gc->playerPref = playerTemplate;
    }
    // This body runs before the base fixture destroys the world, so the statics are cleared while
    // the objects they point to still exist.
    ~RunWorld() override { resetGameStatics(); }

    // Clips of the real lengths; a track on the hips so each clip has something to pose.
    void makeClips() {
        struct C {
            const char* name;
            float length;
            bool loop;
        };
        // JumpUp, JumpDown, the turns, Roll and Dead play once; Run, JumpLoop and CoinAnimation
        // repeat.
        for (C c : {C{"Run", 0.66f, true}, C{"TurnLeft", 0.3f, false}, C{"TurnRight", 0.3f, false},
                    C{"JumpUp", 0.3f, false}, C{"JumpLoop", 0.6f, true}, C{"JumpDown", 0.25f, false},
                    C{"Roll", 0.9f, false}, C{"Dead", 1.0f, false}, C{"CoinAnimation", 1.0f, true}}) {
            auto clip = std::make_shared<engine::ClipData>();
            clip->name = c.name;
            clip->length = c.length;
            clip->loop = c.loop;
            engine::ClipTrack t;
            // Wrapping one side in std::string compares the text; two plain char pointers would
            // compare addresses. The path "Hips" has to match the child that makePlayerTemplate()
            // creates.
            t.path = c.name == std::string("CoinAnimation") ? "Mesh" : "Hips";
            t.property = engine::ClipProperty::Position;
            // Two keys, one at each end of the clip, raise the part by 0.1 so that playing it
            // changes the pose.
            t.keys = {{0, {0, 0.9f, 0}}, {c.length, {0, 1.0f, 0}}};
            clip->tracks.push_back(t);
            engine::ClipRef ref;
            ref.id = world.assets().add(engine::AssetKind::Clip, c.name, clip);
            // The coin clip is registered as an asset but kept out of clipRefs, which becomes the
            // runner's own clip list.
            if (c.name != std::string("CoinAnimation")) clipRefs.push_back(ref);
        }
    }
    // Finds the id under which makeClips() registered the clip, so it is of use only after that
    // has run.
    engine::ClipRef clip(const char* name) const {
        engine::ClipRef r;
        r.id = world.assets().find(engine::AssetKind::Clip, name);
        return r;
    }

    // Builds the runner as a template for the director to spawn from. The template itself is not
    // the runner, so changes meant for the runner have to be made before it spawns.
    engine::Entity* makePlayerTemplate() {
        engine::Entity* t = world.createTemplate("Player");
        t->setTag("Player");
        world.createTemplate("Hips", t);
        engine::Entity* magnetZone = world.createTemplate("MagnetZone", t);
        // The magnet zone starts switched off, while the coin zone below is active from the start.
        magnetZone->setActive(false);
        magnetZone->addComponent<game::Magnet>();
        auto* sphere = magnetZone->addComponent<engine::SphereTrigger>();
        sphere->center = {0, 0.9f, 0};
        sphere->radius = 5;
        engine::Entity* coinZone = world.createTemplate("CoinZone", t);
        auto* spin = coinZone->addComponent<game::CoinRotation>();
        auto* zone = coinZone->addComponent<engine::BoxTrigger>();
        // Centred 20 ahead with a depth of 40, the zone reaches from the runner itself to 40 in
        // front. It is as wide as the floor and spans heights 0 to 3.
        zone->center = {0, 1.5f, 20};
        zone->size = {9, 3, 40};

        auto* c = t->addComponent<Controller>();
        c->gravity = 30;
        c->jumpValue = 10;
        // Both input paths are on, so tests can steer by key or by touch.
        c->keyInput = true;
        c->touchInput = true;
        c->magnet = magnetZone;
        c->coinRotate = spin;
        auto* mover = t->addComponent<engine::CharacterMover>();
        mover->radius = 0.35f;
        mover->height = 1.8f;
        // Half of the 1.8 height, so the capsule's lower end lies at the entity's origin and a
        // runner at y 0 stands on the floor.
        mover->center = {0, 0.9f, 0};
        mover->skinWidth = 0.02f;
        auto* clips = t->addComponent<engine::ClipPlayer>();
        clips->clips = clipRefs;
        auto* anim = t->addComponent<AnimationManager>();
        anim->run.animation = clip("Run");
        anim->turnLeft.animation = clip("TurnLeft");
        anim->turnRight.animation = clip("TurnRight");
        anim->jumpUp.animation = clip("JumpUp");
        anim->jumpLoop.animation = clip("JumpLoop");
        anim->jumpDown.animation = clip("JumpDown");
        anim->roll.animation = clip("Roll");
        anim->dead.animation = clip("Dead");
        return t;
    }

    /// One frame: input latched, world stepped, the frame's events kept in `frameEvents` and `seen`.
    void frame(double dt = kDt) {
        // Events recorded between frames, by building the scene or by direct calls, are dropped
        // here and reach neither list. A test that needs them reads world.events() before the next
        // frame.
        world.events().clear();
        // Latching has to come before the step, or input sent since the last frame would be seen
        // one frame late.
        input.beginFrame();
        world.step(dt);
        frameEvents = world.events().events();
        seen.insert(seen.end(), frameEvents.begin(), frameEvents.end());
    }
    void frames(int n, double dt = kDt) {
        for (int i = 0; i < n; ++i) frame(dt);
    }
    // Counts exact matches over all frames stepped so far, while inFrame() looks at the latest
    // frame alone.
    int countSeen(const std::string& e) const { return int(std::count(seen.begin(), seen.end(), e)); }
    bool inFrame(const std::string& e) const {
        return std::find(frameEvents.begin(), frameEvents.end(), e) != frameEvents.end();
    }

    /// Marks the track loaded, as the track generator does once its floors are placed.
    void finishLoading() { track->loadingComplete = true; }

    Controller* player() const { return Controller::instace.get(); }
    // This and the next accessors give null, or 0 for motionLoops(), before the runner exists, so
    // they can be polled while it spawns.
    AnimationManager* anim() const { return player() ? player()->animationManager.get() : nullptr; }
    engine::CharacterMover* mover() const { return player() ? player()->characterController.get() : nullptr; }
    engine::ClipPlayer* clips() const {
        return player() ? player()->entity().getComponent<engine::ClipPlayer>() : nullptr;
    }
    int motionLoops() const { return player() ? player()->runningRoutines(engine::nameId("UpdateAction")) : 0; }
    // Has no null check, so it may be called only once the runner has spawned.
    glm::vec3 pos() const { return player()->transform().position(); }

    /// Loads, spawns and steps until the runner's motion loop runs and it stands on the floor.
    void spawnRunning() {
        finishLoading();
        // Waits at most 60 frames, one second of game time, so a runner that never starts fails
        // the check below instead of hanging the test.
        for (int i = 0; i < 60 && motionLoops() == 0; ++i) frame();
        // Exactly one loop is required, so a second one started by mistake fails here as well. A
        // failed ASSERT ends just this helper; a caller that must stop too can check
        // HasFatalFailure().
        ASSERT_EQ(motionLoops(), 1);
        // The runner exists by now, as motionLoops() is 0 without one. It gets half a second to
        // settle on the floor.
        for (int i = 0; i < 30 && !mover()->isGrounded(); ++i) frame();
        ASSERT_TRUE(mover()->isGrounded());
    }
    /// Presses and releases a key in the next frame.
    void tapKey(engine::Key k) {
        input.keyEvent(k, true);
        frame();
        // Sent after the frame, so the game sees the key go up in the following frame. One tap
        // therefore steps exactly one frame.
        input.keyEvent(k, false);
    }

    /// An item of the street: tagged "Item", trigger on the root.
    Item* makeItem(const char* name, Item::TypeItem type, glm::vec3 at, float radius = 0.4f) {
        engine::Entity* e = world.createEntity(name);
        e->setTag("Item");
        e->transform().setPosition(at);
        auto* trig = e->addComponent<engine::SphereTrigger>();
        trig->radius = radius;
        auto* item = e->addComponent<Item>();
        item->typeItem = type;
        item->itemActive = true;
        return item;
    }

    engine::Input input;
    // The systems refer to the base fixture's world, which is built before them and outlives them.
    engine::PhysicsSystem physics;
    engine::AnimationSystem animation;
    engine::HeadlessAudio audio;
    engine::Entity* runState = nullptr;
    GameAttribute* run = nullptr;
    game::PatternSystem* track = nullptr;
    game::CameraFollow* camera = nullptr;
    game::SoundManager* sound = nullptr;
    GameController* gc = nullptr;
    engine::Entity* playerTemplate = nullptr;
    std::vector<engine::ClipRef> clipRefs;
    // Replaced on every frame, while seen keeps growing until the test ends.
    std::vector<std::string> frameEvents;
    std::vector<std::string> seen;
};

} // namespace lrtest
