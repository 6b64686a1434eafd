// The clip player: play/continue, cross-fade, stop, speed, normalized time and posing of children.
#include <gtest/gtest.h>

#include <memory>

#include "engine/animation/AnimationSystem.h"
#include "engine/animation/ClipData.h"
#include "engine/animation/ClipPlayer.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "support/WorldFixture.h"

using namespace engine;

namespace {

// Exercises clip playback on a small entity tree, then rotation sampling on bare tracks. The Clips
// fixture registers three clips and builds Player/Hips/Leg with a ClipPlayer on the root; tests
// start clips by name, step the world and read back times, weights and the leg's pose. A plain
// step is 1/60 s, so step(90) is 1.5 s. The sampling tests need no world: they compare tracks made
// by track, which converts Euler keys to quaternions, with the same tracks after prepareArcs.
ClipTrack track(const char* path, ClipProperty prop, std::vector<ClipKey> keys) {
    ClipTrack t;
    t.path = path;
    t.property = prop;
    t.keys = std::move(keys);
    if (prop == ClipProperty::Rotation)
        for (const ClipKey& k : t.keys) t.rotations.push_back(eulerToQuat(k.value));
    return t;
}

class Clips : public lrtest::WorldFixture {
protected:
    AnimationSystem animation{world};
    Entity* root = nullptr;
    Entity* leg = nullptr;
    ClipPlayer* player = nullptr;

    // The clip is stored in the world's assets and the returned reference carries its id, so the
    // player finds clips through the world and not through a pointer.
    ClipRef addClip(const std::string& name, float length, bool loop, std::vector<ClipTrack> tracks) {
        auto c = std::make_shared<ClipData>();
        c->name = name;
        c->length = length;
        c->loop = loop;
        c->tracks = std::move(tracks);
        ClipRef r;
        r.id = world.assets().add(AssetKind::Clip, name, c);
        return r;
    }
    void SetUp() override {
        // Run: loop, leg x from 0 to 1 over 1 s. Jump: once, 0.5 s, leg y from 0 to 2.
        // Wave: loop, leg yaw 0 to 90 over 1 s.
        ClipRef run =
            addClip("Run", 1.0f, true, {track("Hips/Leg", ClipProperty::Position, {{0, {0, 0, 0}}, {1, {1, 0, 0}}})});
        ClipRef jump = addClip("Jump", 0.5f, false,
                               {track("Hips/Leg", ClipProperty::Position, {{0, {0, 0, 0}}, {0.5f, {0, 2, 0}}})});
        // The second track names a path that does not exist below the root, so each test that
        // plays Wave also shows that an unmatched track leaves the rest of the clip working.
        ClipRef wave = addClip("Wave", 1.0f, true,
                               {track("Hips/Leg", ClipProperty::Rotation, {{0, {0, 0, 0}}, {1, {0, 90, 0}}}),
                                track("Missing/Arm", ClipProperty::Scale, {{0, {2, 2, 2}}})});
        root = world.createEntity("Player");
        Entity* hips = world.createEntity("Hips", root);
        leg = world.createEntity("Leg", hips);
        player = root->addComponent<ClipPlayer>();
        player->clips = {run, jump, wave};
        setDiagQuiet(true);
    }
    // The quiet setting lives outside the fixture object, so it has to be switched back here or it
    // would carry over into later tests.
    void TearDown() override { setDiagQuiet(false); }
    glm::vec3 legPos() const { return leg->transform().localPosition(); }
};

} // namespace

// After 1.5 s of a 1 s loop the reported time is 1.5, while the pose is taken at 1.5 - 1 = 0.5 s,
// where the leg's x is 0.5.
TEST_F(Clips, NormalizedTimeIsNotWrappedAndTheLoopPoseWraps) {
    player->play("Run");
    step(90); // 1.5 s
    EXPECT_NEAR(player->normalizedTime("Run"), 1.5f, 1e-3f);
    EXPECT_NEAR(legPos().x, 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(root->transform().localPosition().x, 0.0f) << "the root is never animated";
}

TEST_F(Clips, OnceClipHoldsItsLastPoseAndReportsAtLeastOneAcrossALongFrame) {
    player->play("Jump");
    // Frames of a third of a second make the time skip over the clip's end: 0.333 / 0.5 gives
    // 0.67, the next frame about 1.33. The pose must still land on the last key, y = 2.
    step(1, 1.0 / 3.0);
    EXPECT_LT(player->normalizedTime("Jump"), 1.0f);
    step(1, 1.0 / 3.0); // jumps from 0.67 straight past the end
    EXPECT_GE(player->normalizedTime("Jump"), 1.0f);
    EXPECT_NEAR(legPos().y, 2.0f, 1e-5f);
    step(10);
    EXPECT_GE(player->normalizedTime("Jump"), 1.0f);
    EXPECT_TRUE(player->isPlaying("Jump"));
    player->play("Jump"); // still playing (holding): continues, does not restart
    EXPECT_GE(player->normalizedTime("Jump"), 1.0f);
    player->play("Run"); // replaced
    EXPECT_FALSE(player->isPlaying("Jump"));
    EXPECT_EQ(player->normalizedTime("Jump"), 0.0f);
    player->play("Jump");
    EXPECT_EQ(player->normalizedTime("Jump"), 0.0f) << "restarts once it was replaced";
}

TEST_F(Clips, PlayContinuesAPlayingClipAndStopsTheOthers) {
    player->play("Run");
    step(30);
    player->play("Run");
    EXPECT_NEAR(player->normalizedTime("Run"), 0.5f, 1e-3f);
    // Unlike crossFade, play drops the other clip at once, with no frame in which both are
    // playing.
    player->play("Jump");
    EXPECT_FALSE(player->isPlaying("Run"));
    EXPECT_TRUE(player->isPlaying("Jump"));
    EXPECT_EQ(player->normalizedTime("Jump"), 0.0f);
}

TEST_F(Clips, CrossFadeCalledEveryFrameKeepsFading) {
    player->play("Run");
    step(6);
    // Fifteen frames are 0.25 s, half of the 0.5 s fade, so both weights are 0.5. Each call must
    // continue the running fade, because one that started over would keep the weight from climbing
    // as expected. The second fifteen frames complete the fade and remove Run.
    for (int i = 0; i < 15; ++i) {
        player->crossFade("Jump", 0.5f);
        step();
    }
    EXPECT_NEAR(player->weight("Jump"), 0.5f, 1e-3f);
    EXPECT_NEAR(player->weight("Run"), 0.5f, 1e-3f);
    EXPECT_NEAR(player->normalizedTime("Jump"), 0.5f, 1e-3f) << "repeated calls do not restart the clip";
    // The pose blends both clips by weight (Run at 0.35 s: x 0.35; Jump at 0.25 s: y 1).
    EXPECT_NEAR(legPos().x, 0.5f * 0.35f, 1e-3f);
    EXPECT_NEAR(legPos().y, 0.5f * 1.0f, 1e-3f);
    for (int i = 0; i < 15; ++i) {
        player->crossFade("Jump", 0.5f);
        step();
    }
    EXPECT_NEAR(player->weight("Jump"), 1.0f, 1e-5f);
    EXPECT_FALSE(player->isPlaying("Run")) << "faded out";
}

TEST_F(Clips, StopAllKeepsThePoseAndSpeedPersists) {
    player->setSpeed("Run", 2.0f);
    player->play("Run");
    step(15); // 0.25 s at speed 2
    EXPECT_NEAR(player->normalizedTime("Run"), 0.5f, 1e-3f);
    player->stopAll();
    step(5);
    EXPECT_NEAR(legPos().x, 0.5f, 1e-3f);
    EXPECT_FALSE(player->isPlayingAny());
    EXPECT_EQ(player->speed("Run"), 2.0f);
    // Play after stopAll begins at 0 again: 15 frames at speed 2 give 0.5 s. Had the old time been
    // kept, the result would be 1.0.
    player->play("Run");
    step(15);
    EXPECT_NEAR(player->normalizedTime("Run"), 0.5f, 1e-3f) << "the speed set before survives stop and play";
}

TEST_F(Clips, RotationKeysSlerpFromEulerAngles) {
    player->play("Wave");
    step(30);
    // Halfway between yaw 0 and yaw 90 the leg stands at 45 degrees.
    EXPECT_NEAR(leg->transform().localEulerAngles().y, 45.0f, 0.05f);
}

TEST_F(Clips, UnknownNamesDoNothing) {
    player->play("Run");
    player->play("Dance");
    player->crossFade("Dance", 0.2f);
    player->setSpeed("Dance", 3);
    EXPECT_TRUE(player->isPlaying("Run"));
    EXPECT_EQ(player->normalizedTime("Dance"), 0.0f);
    // An unknown name reports speed 0, also after setSpeed was called with it, so no entry is
    // created for it.
    EXPECT_EQ(player->speed("Dance"), 0.0f);
    EXPECT_FALSE(player->isPlaying("Dance"));
}

TEST_F(Clips, ClonedPlayerBindsItsOwnChildren) {
    player->play("Run");
    step(30);
    // The copy is made while Run plays on the original. It must start with nothing playing and
    // pose its own Hips/Leg, not the leg of the entity it was cloned from.
    Entity* copy = world.clone(*root, {5, 0, 0}, glm::quat(1, 0, 0, 0));
    auto* cp = copy->getComponent<ClipPlayer>();
    EXPECT_FALSE(cp->isPlaying("Run"));
    cp->play("Jump");
    // 36 frames are 0.6 s, past Jump's 0.5 s, so the copy holds y = 2. The original has now run
    // for 30 + 36 = 66 frames, or 1.1 s.
    step(36);
    EXPECT_NEAR(copy->findChild("Hips/Leg")->transform().localPosition().y, 2.0f, 1e-5f);
    EXPECT_NEAR(legPos().x, 0.1f, 1e-3f) << "the original runs on (1.1 s: wrapped to 0.1)";
}

TEST_F(Clips, ScaledTimeDrivesClips) {
    player->play("Run");
    world.setTimeScale(0.5f);
    // 60 frames at half time scale advance the clip by 0.5 s. With the scale at 0 the next ten
    // frames add nothing, and the clip keeps its place.
    step(60);
    EXPECT_NEAR(player->normalizedTime("Run"), 0.5f, 1e-3f);
    world.setTimeScale(0.0f);
    step(10);
    EXPECT_NEAR(player->normalizedTime("Run"), 0.5f, 1e-3f);
}

// Covers the ways a player can drop out of the system's work and come back: stopped, disabled, or
// on an inactive entity. After each return, play or enabling must be enough to get poses again.
TEST_F(Clips, PlayersStoppedDisabledOrPlayedWhileDisabledPoseAgainWhenPlayingAndRunning) {
    player->play("Run");
    step(30);
    player->stopAll();
    step(3); // nothing plays: the system stops advancing the player
    player->play("Run");
    step(15);
    EXPECT_NEAR(legPos().x, 0.25f, 1e-3f) << "played again after a stop";

    player->setEnabled(false);
    // Stopping and playing still change the player's state while it is disabled; only the posing
    // waits until it is enabled.
    player->stopAll();
    player->play("Jump"); // played while disabled
    step(5);
    EXPECT_NEAR(legPos().y, 0.0f, 1e-6f) << "a disabled player poses nothing";
    player->setEnabled(true);
    step(15);
    // Fifteen frames of Jump bring y to about 1. The loose bound proves only that the clip moves
    // the leg again.
    EXPECT_GT(legPos().y, 0.5f) << "enabled again, the clip it was given plays";

    root->setActive(false);
    step(5);
    root->setActive(true);
    player->play("Run");
    step(6);
    EXPECT_NEAR(legPos().x, 0.1f, 1e-3f) << "re-activated entity";
}

namespace {
// Builds the same track as the plain version and then runs prepareArcs on it, so any difference in
// sampling comes from the prepared data alone.
ClipTrack preparedRotation(std::vector<ClipKey> keys) {
    ClipTrack t = track("Mesh", ClipProperty::Rotation, std::move(keys));
    prepareArcs(t);
    return t;
}
} // namespace

// Prepared arcs must not change a single bit of what slerp gives, whatever the keys: a short arc,
// the far sign of a quaternion (a turn past 180), keys close enough for a linear mix, a once clip held.
TEST(ClipSampling, PreparedArcsGiveExactlyTheSlerpOfTheKeys) {
    const std::vector<std::vector<ClipKey>> cases = {
        {{0, {0, 0, 0}}, {1, {0, 90, 0}}},
        {{0, {10, 20, 30}}, {0.3f, {-40, 250, 5}}, {0.7f, {80, -170, 60}}, {0.9f, {80, -170, 60.001f}}},
        {{0, {0, 0, 0}}, {0.5f, {0, 0, 0.0001f}}, {1, {30, 0, 0}}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        ClipTrack plain = track("Mesh", ClipProperty::Rotation, cases[c]);
        ClipTrack prepared = preparedRotation(cases[c]);
        // There is one arc between each pair of neighbouring keys, so four keys give three arcs.
        ASSERT_EQ(prepared.arcs.size(), cases[c].size() - 1);
        // None of these cases may count as a steady spin, because the comparison below is meant
        // for the arcs and not for sampling as a turn.
        EXPECT_FALSE(prepared.spin.steady) << "case " << c;
        // Times run from about -0.08 to 1.08, so sampling before the first key and after the last
        // one is compared too.
        for (int i = -10; i <= 130; ++i) {
            const float t = float(i) / 120.0f;
            const glm::quat a = sampleRotation(plain, t), b = sampleRotation(prepared, t);
            // Uses == on each component instead of a tolerance. Even the same rotation with all
            // signs flipped would fail.
            EXPECT_TRUE(a.w == b.w && a.x == b.x && a.y == b.y && a.z == b.z) << "case " << c << " at " << t;
        }
    }
}

// A whole turn at one rate about one axis (a coin) is sampled as a turn; swings and part turns
// keep the slerp.
TEST(ClipSampling, SteadyWholeTurnsAreSampledAsATurn) {
    // Five keys, each 90 degrees and 0.25 s after the last, make a full 360 degrees at one rate,
    // which is what sets the steady flag.
    ClipTrack coin = preparedRotation(
        {{0, {0, 0, 0}}, {0.25f, {0, 90, 0}}, {0.5f, {0, 180, 0}}, {0.75f, {0, 270, 0}}, {1, {0, 360, 0}}});
    ASSERT_TRUE(coin.spin.steady);
    ClipTrack slerped = track("Mesh", ClipProperty::Rotation, coin.keys);
    for (int i = 0; i <= 120; ++i) {
        const float t = float(i) / 120.0f;
        const glm::quat a = sampleRotation(slerped, t), b = sampleRotation(coin, t);
        // A quaternion and its negative are the same rotation, so the absolute dot product is
        // compared with 1. A turn and a slerp may differ in sign and in the last bits.
        EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.0f, 1e-6f) << "at " << t;
    }
    // 0.125 s is half of the first quarter turn, hence 45 degrees.
    EXPECT_NEAR(glm::eulerAngles(sampleRotation(coin, 0.125f)).y, glm::radians(45.0f), 1e-5f);

    // Each case breaks one condition of a steady spin. The third does add up to 360 degrees, but
    // its first 120 take 0.1 s and the next 120 take 0.4 s, so the total angle alone must not
    // decide.
    const std::vector<std::vector<ClipKey>> notSpins = {
        {{0, {0, 0, 0}}, {0.5f, {0, 60, 0}}, {1, {0, 0, 0}}},                            // a swing back and forth
        {{0, {0, 0, 0}}, {1, {0, 90, 0}}},                                               // a quarter turn
        {{0, {0, 0, 0}}, {0.1f, {0, 120, 0}}, {0.5f, {0, 240, 0}}, {1, {0, 360, 0}}},    // uneven rate
        {{0, {0, 0, 0}}, {0.5f, {0, 120, 0}}, {0.75f, {120, 240, 0}}, {1, {0, 360, 0}}}, // two axes
    };
    for (size_t c = 0; c < notSpins.size(); ++c)
        EXPECT_FALSE(preparedRotation(notSpins[c]).spin.steady) << "case " << c;
}
