// Sound manager: effects by name at the camera, and the music start after loading.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/audio/MusicSource.h"
#include "engine/audio/SoundRecipe.h"
#include "engine/backend/headless/HeadlessAudio.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/storage/SettingsStore.h"
#include "game/presentation/SoundManager.h"
#include "game/track/PatternSystem.h"
#include "support/WorldFixture.h"

using game::PatternSystem;
using game::SoundManager;

namespace {

// Builds a sound manager with one music source, a tagged camera and a track whose loading flag the
// tests control, and listens through a headless audio backend. Effects are checked by what the
// backend last played: clip, position and volume. The music start is checked by stepping frames
// and looking for the "log play" event, which reaches the world's event list through the log sink
// set in SetUp. Tests fill the effect list with entry() before they play a name.
class Sounds : public lrtest::WorldFixture {
protected:
    void SetUp() override {
        engine::setLogEventSink(&world.events());
        holder = world.createEntity("Holder");
        // Keeps the track component from running, so loadingComplete changes when a test writes
        // it.
        holder->setActive(false);
        track = holder->addComponent<PatternSystem>();
        PatternSystem::instance = track;

        cam = world.createEntity("Main Camera");
        cam->setTag("MainCamera");
        cam->transform().setPosition({0, 2.5f, -4});

        sound = world.createEntity("Sound");
        music = sound->addComponent<engine::MusicSource>();
        music->clip = clip("RunMusic", 16);
        manager = sound->addComponent<SoundManager>();
        manager->bgmSound = music;
    }
    void TearDown() override {
        // The sink points into this fixture's world, so it is detached before that world goes
        // away.
        engine::setLogEventSink(nullptr);
        PatternSystem::instance = nullptr;
        SoundManager::instance = nullptr;
    }
    engine::SoundRef clip(const std::string& name, float duration = 0.2f) {
        auto r = std::make_shared<engine::SoundRecipe>();
        r->duration = duration;
        return engine::SoundRef{{world.assets().add(engine::AssetKind::Sound, name, r)}};
    }
    // Takes the lookup name first and the clip name second. Two entries may share a lookup name
    // but hold different clips, which is how a test tells which one was chosen.
    void entry(const std::string& soundName, const std::string& clipName) {
        manager->sound_List.push_back({clip(clipName), soundName});
    }
    int count(const std::string& event) {
        const auto& ev = world.events().events();
        return int(std::count(ev.begin(), ev.end(), event));
    }

    engine::HeadlessAudio audio{world};
    engine::Entity* holder = nullptr;
    PatternSystem* track = nullptr;
    engine::Entity* cam = nullptr;
    engine::Entity* sound = nullptr;
    engine::MusicSource* music = nullptr;
    SoundManager* manager = nullptr;
};

// The result is an index into sound_List. Three entries give valid indices 0 to 2, so the count,
// 3, marks a name that was not found and must not be used as an index.
TEST_F(Sounds, FindSoundTakesTheFirstExactMatchOrGivesTheCount) {
    entry("Step", "step_a");
    entry("Step", "step_b");
    entry("GetCoin", "coin");
    EXPECT_EQ(manager->FindSound("Step"), 0);
    EXPECT_EQ(manager->FindSound("GetCoin"), 2);
    EXPECT_EQ(manager->FindSound("getcoin"), 3) << "case-sensitive";
    EXPECT_EQ(manager->FindSound(""), 3);
}

TEST_F(Sounds, AnEffectPlaysAtOnceAtTheCameraEvenWhileTheMusicWaits) {
    entry("Step", "step_a");
    entry("Step", "step_b");
    step(); // started: the music routine is waiting
    manager->PlayingSound("Step");
    EXPECT_EQ(audio.oneShotCount(), 1);
    EXPECT_EQ(audio.lastClip(), "step_a") << "the earlier entry wins";
    EXPECT_EQ(audio.lastPosition(), glm::vec3(0, 2.5f, -4));
    EXPECT_FALSE(music->isPlaying());
}

TEST_F(Sounds, ANameMissingFromTheListPlaysNothing) {
    entry("GetCoin", "coin");
    // The missing name is asked for on purpose, so diagnostics are silenced around the two calls
    // and switched back on before the check.
    engine::setDiagQuiet(true);
    manager->PlayingSound("Jump");
    manager->PlayingSound("Jump");
    engine::setDiagQuiet(false);
    EXPECT_EQ(audio.oneShotCount(), 0);
}

TEST_F(Sounds, MusicStartsOnceTheTrackHasLoadedAndNotBeforeHalfASecond) {
    track->loadingComplete = true;
    int played = 0, frameOfPlay = 0;
    for (int f = 1; f <= 60; ++f) {
        step();
        // Adds one for each frame that shows the event, so the expected total of 1 relies on the
        // event list holding just the latest step. If events piled up, frames 31 to 60 would give
        // 30.
        if (count("log play") > 0) {
            ++played;
            frameOfPlay = f;
        }
    }
    EXPECT_EQ(played, 1);
    // Started on frame 1; 0.5 s of 1/60 s frames ends 30 frames later.
    EXPECT_EQ(frameOfPlay, 31);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(SoundManager::instance.get(), manager);
}

TEST_F(Sounds, MusicKeepsWaitingWhileTheTrackNeverLoads) {
    step(300);
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(manager->runningRoutines(engine::nameId("StartBGM")), 1);
    track->loadingComplete = true;
    // The half second ran out long ago, during the 300 frames of waiting. One step after the flag
    // is set is therefore enough, and the delay does not begin again.
    step();
    EXPECT_EQ(count("log play"), 1);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(manager->runningRoutines(engine::nameId("StartBGM")), 0);
}

} // namespace

TEST_F(Sounds, ThePlayersVolumesMultiplyUnderTheSoundSwitch) {
    engine::SettingsStore store; // in memory
    store.setInt("musicVolume", 40);
    store.setInt("effectsVolume", 25);
    world.setService<engine::SettingsStore>(&store);
    entry("GetCoin", "coin");
    // Has to be set before the first step, in which the manager scales it: 0.5 * 40/100 = 0.2.
    music->volume = 0.5f;
    step();
    EXPECT_FLOAT_EQ(music->volume, 0.2f) << "the scene's music volume times the player's";
    manager->PlayingSound("GetCoin");
    EXPECT_FLOAT_EQ(audio.lastEffectiveVolume(), 0.25f);
    // The listener volume is a further factor on top of the player's 25/100, so 0 silences the
    // effect whatever its own volume is.
    audio.setListenerVolume(0); // sound off
    manager->PlayingSound("GetCoin");
    EXPECT_EQ(audio.lastEffectiveVolume(), 0.0f);
    // The store is local to this test, so the world must stop pointing at it before it is
    // destroyed.
    world.setService<engine::SettingsStore>(nullptr);
}
