// One-shot sounds, the listener volume, music sources and the sound recipe parser.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "engine/audio/MusicSource.h"
#include "engine/audio/SoundRecipe.h"
#include "engine/backend/headless/HeadlessAudio.h"
#include "engine/content/AssetParsers.h"
#include "engine/core/Log.h"
#include "support/WorldFixture.h"

namespace {

using engine::AssetKind;
using engine::SoundRecipe;
using engine::SoundRef;

// Each test gets a fresh world with a headless audio backend attached to it, and judges the result
// by event lines, counters and computed volumes instead of real sound. The inherited world is
// built before audio and destroyed after it, which audio relies on because it is constructed from
// that world.
class AudioTest : public lrtest::WorldFixture {
protected:
    AudioTest() : audio(world) {}
    // Registers a recipe with just the duration set and everything else at its default. The
    // returned reference carries the id from the asset store, so the same sound can be played by
    // reference or looked up by name.
    SoundRef addSound(const std::string& name, float duration = 0.5f) {
        auto r = std::make_shared<SoundRecipe>();
        r->duration = duration;
        SoundRef ref;
        ref.id = world.assets().add(AssetKind::Sound, name, r);
        return ref;
    }
    engine::HeadlessAudio audio;
};

TEST_F(AudioTest, OneShotRecordsItsClipNameAndHearsTheListenerVolume) {
    SoundRef coin = addSound("GetCoin");
    addSound("HitOBJ");
    // Empties the log so that the size check of 3 counts the plays below and nothing from the
    // setup.
    world.events().clear();
    // Nothing here registers the backend by hand: constructing it with the world must be enough to
    // make it the world's Audio service.
    ASSERT_EQ(world.service<engine::Audio>(), &audio);

    audio.playClipAtPoint(coin, {1, 2, 3});
    audio.playClipAtPoint(std::string_view("HitOBJ"), {0, 0, 0});
    audio.playClipAtPoint(std::string_view("HitOBJ"), {0, 0, 0}); // overlapping plays are separate
    const auto& ev = world.events().events();
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0], "sound GetCoin");
    EXPECT_EQ(ev[1], "sound HitOBJ");
    EXPECT_EQ(audio.oneShotCount(), 3);
    EXPECT_FLOAT_EQ(audio.lastEffectiveVolume(), 1.0f);

    // A muted play still counts as a play: lastClip changes and the count goes from 3 to 4, while
    // the effective volume drops to 0.
    audio.setListenerVolume(0);
    audio.playClipAtPoint(coin, {0, 0, 0});
    EXPECT_EQ(audio.lastClip(), "GetCoin");
    EXPECT_FLOAT_EQ(audio.lastEffectiveVolume(), 0.0f);

    // Unknown names and empty references play nothing; an unknown name is reported once.
    ::testing::internal::CaptureStderr();
    // Three misses on one name must give one line, yet a different name afterwards gets its own,
    // so the reports are remembered per name and not once for the whole backend.
    for (int i = 0; i < 3; ++i) audio.playClipAtPoint(std::string_view("NoSuchSound"), {0, 0, 0});
    audio.playClipAtPoint(std::string_view("NoOtherSound"), {0, 0, 0});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "audio: no sound named 'NoSuchSound'\naudio: no sound named 'NoOtherSound'\n");
    audio.playClipAtPoint(SoundRef{}, {0, 0, 0});
    // Three audible plays plus the muted one make 4; the four plays of unknown names and the empty
    // reference added nothing.
    EXPECT_EQ(audio.oneShotCount(), 4);
}

TEST_F(AudioTest, ListenerVolumeIsClampedAndAppliesToPlayingMusicAtOnce) {
    SoundRef music = addSound("Music", 2.0f);
    engine::Entity* e = world.createEntity("Sound");
    auto* src = e->addComponent<engine::MusicSource>();
    src->clip = music;
    src->volume = 0.5f;
    src->play();
    ASSERT_TRUE(src->isPlaying());
    // The listener is still at its starting volume of 1, so the source's own 0.5 comes through
    // unchanged.
    EXPECT_FLOAT_EQ(audio.effectiveMusicVolume(1), 0.5f);

    audio.setListenerVolume(0);
    EXPECT_FLOAT_EQ(audio.effectiveMusicVolume(1), 0.0f);
    EXPECT_TRUE(src->isPlaying()); // silent, not stopped
    // Values outside 0 to 1 are pulled to the nearer end: 7 becomes 1 and -1 becomes 0.
    audio.setListenerVolume(7);
    EXPECT_FLOAT_EQ(audio.listenerVolume(), 1.0f);
    audio.setListenerVolume(-1);
    EXPECT_FLOAT_EQ(audio.listenerVolume(), 0.0f);
    // NaN compares false with every number, so a clamp made of plain comparisons can let it
    // through; it must not become the stored volume.
    audio.setListenerVolume(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(audio.listenerVolume(), 0.0f);
}

TEST_F(AudioTest, OnceMusicEndsInRealTimeEvenWhenTimeIsFrozenAndLoopingMusicKeepsGoing) {
    SoundRef jingle = addSound("Jingle", 0.5f);
    engine::Entity* e = world.createEntity("Sound");
    auto* once = e->addComponent<engine::MusicSource>();
    once->clip = jingle;
    once->loop = false;
    auto* looped = e->addComponent<engine::MusicSource>();
    looped->clip = jingle;
    looped->loop = true;
    // Game time stands still from here on, so a clip can end only if music is timed by real time.
    world.setTimeScale(0);
    once->play();
    looped->play();
    step(20); // 1/3 s
    EXPECT_TRUE(once->isPlaying());
    // Now 40 steps have run, 2/3 s at 60 steps a second, which is past the 0.5 s clip. The first
    // 20 steps fell short of it, and the looping source has passed the same end and must still
    // play.
    step(20);
    EXPECT_FALSE(once->isPlaying());
    EXPECT_TRUE(looped->isPlaying());
    looped->stop();
    EXPECT_FALSE(looped->isPlaying());
}

TEST_F(AudioTest, MusicStopsWithItsEntityAndPlayOnAwakeStartsWhenEnabled) {
    SoundRef music = addSound("Music", 5.0f);
    engine::Entity* e = world.createEntity("Sound");
    auto* src = e->addComponent<engine::MusicSource>();
    src->clip = music;
    src->play();
    e->setActive(false);
    EXPECT_FALSE(src->isPlaying());
    // The voice has to be released, not just muted, or disabled entities would keep voices in use.
    EXPECT_EQ(audio.playingVoices(), 0);

    // Set after the source has already been enabled once, so the start below comes from enabling
    // the entity again.
    src->playOnAwake = true;
    e->setActive(true);
    EXPECT_TRUE(src->isPlaying());
    // A clone does not share the original's voice.
    engine::Entity* copy = world.clone(*e, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    auto* copySrc = copy->getComponent<engine::MusicSource>();
    EXPECT_EQ(audio.playingVoices(), 2);
    // If the clone had copied the original's voice handle, this stop would silence both sources.
    copySrc->stop();
    EXPECT_TRUE(src->isPlaying());
}

// Sound recipes from asset files.
struct RecipeCase {
    const char* json;
    const char* error; // substring of the message; null when it must parse
};

TEST(SoundRecipeParser, ChecksEveryParameter) {
    engine::AssetParser parse = engine::findAssetParser(AssetKind::Sound);
    ASSERT_NE(parse, nullptr);
    // The rows mark the edges of each range. 4294967296 is 2^32, one more than a 32-bit unsigned
    // seed can hold, and list positions count from zero, so the -1 in [440, -1] is reported at
    // /frequencies/1. A misspelt or unsupported key such as "pitch" is an error and is not
    // skipped.
    const RecipeCase cases[] = {
        {R"({"recipe": "arpeggio", "frequencies": [440, 0, 660], "duration": 0.3, "volume": 0.5, "rate": 12,
             "loop": true, "seed": 7})",
         nullptr},
        {R"({"recipe": "blip", "frequency": 880})", nullptr},
        {R"({"frequency": 880})", "/recipe"},
        {R"({"recipe": "trumpet"})", "trumpet"},
        {R"({"recipe": "blip", "duration": 0})", "/duration"},
        {R"({"recipe": "blip", "duration": "long"})", "/duration"},
        {R"({"recipe": "blip", "volume": 1.5})", "/volume"},
        {R"({"recipe": "blip", "frequencies": [440, -1]})", "/frequencies/1"},
        {R"({"recipe": "blip", "seed": 4294967296})", "/seed"},
        {R"({"recipe": "blip", "seed": -1})", "/seed"},
        {R"({"recipe": "blip", "seed": 1.5})", "/seed"},
        {R"({"recipe": "blip", "loop": 1})", "/loop"},
        {R"({"recipe": "blip", "pitch": 3})", "pitch"},
        {R"([1, 2])", "recipe object"},
    };
    for (const RecipeCase& c : cases) {
        SCOPED_TRACE(c.json);
        // The file name and the JSON path given here come back at the front of each message, and
        // the parser appends the field, as in /sounds/X/duration.
        engine::AssetParseContext ctx{"assets/sounds.json", "/sounds/X", nullptr};
        auto json = nlohmann::ordered_json::parse(c.json);
        if (!c.error) {
            auto data = parse(json, ctx);
            ASSERT_TRUE(data);
            continue;
        }
        try {
            parse(json, ctx);
            // Reached only when parse returned normally. It records the failure without leaving
            // the test, so the remaining rows still run.
            ADD_FAILURE() << "expected an error";
        } catch (const engine::ContentError& e) {
            std::string msg = e.what();
            EXPECT_NE(msg.find("assets/sounds.json: error: /sounds/X"), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.error), std::string::npos) << msg;
        }
    }
    engine::AssetParseContext ctx{"a.json", "/sounds/A", nullptr};
    auto data = parse(nlohmann::ordered_json::parse(R"({"recipe": "arpeggio", "frequencies": [440, 660],
        "duration": 0.3, "loop": true, "seed": 7})"),
                      ctx);
    // The parser returns untyped data, so this cast is right only because the parser was looked up
    // for AssetKind::Sound. The pointer stays valid as long as data does.
    auto* r = static_cast<const SoundRecipe*>(data.get());
    EXPECT_EQ(r->kind, "arpeggio");
    EXPECT_EQ(r->frequencies, (std::vector<float>{440, 660}));
    EXPECT_FLOAT_EQ(r->duration, 0.3f);
    EXPECT_TRUE(r->loop);
    EXPECT_EQ(r->seed, 7u);
}

} // namespace
