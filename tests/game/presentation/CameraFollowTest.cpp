// Chase camera: start framing, follow, the hit shake, and what stops when time is frozen.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/storage/SettingsStore.h"
#include "game/presentation/CameraFollow.h"
#include "game/run/GameAttribute.h"
#include "game/track/PatternSystem.h"
#include "support/WorldFixture.h"

using game::CameraFollow;
using game::GameAttribute;
using game::PatternSystem;

namespace {

// Runs one CameraFollow against a hand-placed player, with no runner or run director, so a test
// decides each position the camera sees. Run speed and the loading flag are plain fields that the
// tests set, and the camera finds them through the static pointers that SetUp fills. Tests set
// follow->target themselves; until then the camera has nothing to chase. Expected positions come
// from two modes: the start framing while the player is behind z = 0, and the chase at player z
// plus distance (-4) once past it.
class Camera : public lrtest::WorldFixture {
protected:
    void SetUp() override {
        // Run state and track sit on an inactive holder: the camera only reads them.
        holder = world.createEntity("Holder");
        // Deactivated before the components are added, so their own start code does not run and
        // change the values set below.
        holder->setActive(false);
        run = holder->addComponent<GameAttribute>();
        run->speed = 9;
        GameAttribute::gameAttribute = run;
        track = holder->addComponent<PatternSystem>();
        track->loadingComplete = true;
        PatternSystem::instance = track;

        cam = world.createEntity("Main Camera");
        cam->transform().setPosition({0, 2.5f, -4});
        cam->transform().setEulerAngles({15, 0, 0});
        follow = cam->addComponent<CameraFollow>();
        // posCamera is the follow's own working position, kept beside the transform. It is set to
        // the same point so that easing starts from where the camera stands.
        follow->posCamera = {0, 2.5f, -4};
        player = world.createEntity("Player");
    }
    // The statics outlive the fixture, so they are cleared here to keep a later test from seeing
    // this world's components.
    void TearDown() override {
        GameAttribute::gameAttribute = nullptr;
        PatternSystem::instance = nullptr;
        CameraFollow::instace = nullptr;
        world.setTimeScale(1);
    }
    glm::vec3 camPos() const { return cam->transform().position(); }

    engine::Entity* holder = nullptr;
    GameAttribute* run = nullptr;
    PatternSystem* track = nullptr;
    engine::Entity* cam = nullptr;
    CameraFollow* follow = nullptr;
    engine::Entity* player = nullptr;
};

TEST_F(Camera, PublishesItselfOnItsFirstFrame) {
    step();
    EXPECT_EQ(CameraFollow::instace.get(), follow);
}

TEST_F(Camera, WithoutATargetTheCameraNeverMoves) {
    cam->transform().setPosition({3, 4, 5});
    step(30);
    EXPECT_EQ(camPos(), glm::vec3(3, 4, 5));
}

TEST_F(Camera, BeforeTheTrackHasLoadedTheCameraStaysWhereTheSceneHasIt) {
    track->loadingComplete = false;
    cam->transform().setPosition({1, 1, 1});
    // The position is one that would trigger the start framing if the track were loaded, so the
    // loading flag alone holds the camera still.
    player->transform().setPosition({0, 0, -5});
    follow->target = player;
    step(10);
    EXPECT_EQ(camPos(), glm::vec3(1, 1, 1));
}

TEST_F(Camera, StartFramingHoldsTheDistanceAndEasesSidewaysAndUp) {
    cam->transform().setPosition({2, 0, 7});
    cam->transform().setEulerAngles({40, 30, 0});
    follow->posCamera = {2, 0, 7};
    // At z = -5 a chase would put the camera at -9; the start framing gives -4 instead. The
    // player's x of 1.8 is ignored too, as x eases to 0.
    player->transform().setPosition({1.8f, 0, -5});
    follow->target = player;
    step(1);
    EXPECT_EQ(camPos().z, -4.0f) << "z jumps to distance at once";
    EXPECT_LT(camPos().x, 2.0f);
    EXPECT_GT(camPos().y, 0.0f);
    EXPECT_EQ(cam->transform().eulerAngles(), glm::vec3(15, 30, 0)) << "pitch set at once, yaw kept";
    step(300);
    EXPECT_NEAR(camPos().x, 0.0f, 1e-4f);
    EXPECT_NEAR(camPos().y, 2.5f, 1e-4f);
}

TEST_F(Camera, AtRunSpeedOneOrMoreTheCameraIsExactlyDistanceBehind) {
    follow->target = player;
    for (float speed : {1.0f, 9.0f, 20.0f}) {
        run->speed = speed;
        for (int i = 0; i < 50; ++i) {
            // Starting z at the run speed keeps the player past the start line. It also jumps
            // backwards between speeds, from 1 + 0.37 * 49 = 19.13 to 9, and the camera must
            // follow that in a single frame. The comparison is exact, so any smoothing along z
            // would fail it.
            const glm::vec3 p{0.3f * float(i % 3), 0.1f * float(i % 5), 0.37f * float(i) + speed};
            player->transform().setPosition(p);
            step();
            ASSERT_EQ(camPos().z, p.z + follow->distance) << "speed " << speed << " frame " << i;
        }
    }
}

TEST_F(Camera, AtRunSpeedZeroTheCameraDoesNotFollowAlongZ) {
    follow->target = player;
    run->speed = 0;
    // A chase would bring the camera to 10 - 4 = 6; with the run speed at 0 it stays at the z it
    // had.
    player->transform().setPosition({0, 0, 10});
    step(20);
    EXPECT_EQ(camPos().z, -4.0f);
}

TEST_F(Camera, FrozenTimeStopsSidewaysVerticalAndAngularFollow) {
    follow->target = player;
    player->transform().setPosition({0, 0, 1});
    step(5);
    // The pitch is moved off the usual 15 and the player off the camera's line, so each eased
    // value has somewhere to go if frozen time still let it move.
    cam->transform().setEulerAngles({30, 10, 0});
    const glm::vec3 before = camPos();
    player->transform().setPosition({1.8f, 1.0f, 1});
    world.setTimeScale(0);
    step(30);
    EXPECT_EQ(camPos().x, before.x);
    EXPECT_EQ(camPos().y, before.y);
    EXPECT_EQ(cam->transform().eulerAngles(), glm::vec3(30, 10, 0));
}

TEST_F(Camera, YawAuthoredAtZeroStaysZeroOverALongRun) {
    follow->target = player;
    for (int i = 0; i < 10000; ++i) {
        // The player changes lane every 100 frames and height every 20, to stir the sideways and
        // vertical easing. Yaw is compared exactly, so even a tiny rounding drift that builds up
        // over 10000 frames shows.
        player->transform().setPosition({i % 200 < 100 ? 1.8f : -1.8f, i % 40 < 20 ? 1.5f : 0.0f, 0.15f * float(i)});
        step();
        ASSERT_EQ(cam->transform().eulerAngles().y, 0.0f) << "frame " << i;
    }
    EXPECT_NEAR(cam->transform().eulerAngles().x, 15.0f, 1e-3f);
}

TEST_F(Camera, ShakeLastsAboutAFifthOfASecondThenReturnsToTheFollowsX) {
    // A step of 1/16 s is exact in binary: the counter reads 0.0625, 0.125, 0.1875, 0.25.
    const double dt = 1.0 / 16.0;
    follow->target = player;
    player->transform().setPosition({1.8f, 0, 3});
    follow->posCamera.x = 1.8f; // already settled on the lane
    step(20, dt);
    ASSERT_EQ(camPos().x, 1.8f);
    const float followX = follow->posCamera.x;

    follow->ActiveShake();
    EXPECT_TRUE(follow->shake);
    int frames = 0;
    bool jittered = camPos().x != followX;
    // The shake ends in the first step whose counter passes 0.2 s, which is the fourth at 0.25.
    // The bound of 100 keeps a shake that never ends from hanging the test.
    while (follow->shake && frames < 100) {
        step(1, dt);
        ++frames;
        // The flag is tested again after the step because the ending step has already put x back
        // on the follow. Jitter is random, so one displaced frame among them is enough.
        if (follow->shake) jittered = jittered || camPos().x != followX;
        if (follow->shake) {
            EXPECT_EQ(camPos().z, 3 + follow->distance);
        }
    }
    EXPECT_EQ(frames, 4) << "jitter at the start and in three more frames, then the end step";
    EXPECT_TRUE(jittered);
    EXPECT_EQ(camPos(), glm::vec3(followX, 0 + follow->height, 3 + follow->distance));
    EXPECT_EQ(cam->transform().eulerAngles().x, 15.0f);
}

TEST_F(Camera, ShakeHoldsStillOnAFrozenScreen) {
    follow->target = player;
    player->transform().setPosition({0, 0, 3});
    step(60);
    follow->ActiveShake();
    world.setTimeScale(0);
    step(1); // the frame the freeze takes effect in
    const glm::vec3 frozenAt = camPos();
    // A copy of the generator, taken after the freeze. If both give the same next number after 120
    // frames, nothing drew from the world's generator in between.
    engine::Random before = world.random();
    step(120);
    EXPECT_EQ(camPos(), frozenAt);
    EXPECT_TRUE(follow->shake) << "the shake waits for time to run again";
    EXPECT_EQ(world.random().next(), before.next()) << "no jitter drawn while frozen";
    world.setTimeScale(1);
    step(30);
    EXPECT_FALSE(follow->shake);
}

TEST_F(Camera, ResetReturnsToTheStartFramingAndEndsTheShakeFlag) {
    follow->target = player;
    player->transform().setPosition({1.8f, 0, 40});
    step(30);
    cam->transform().setEulerAngles({20, 12, 3});
    // Sets the flag without a running shake, so what clears it can only be Reset().
    follow->shake = true;
    follow->Reset();
    EXPECT_FALSE(follow->shake);
    EXPECT_EQ(camPos(), glm::vec3(0, 2.5f, -4));
    EXPECT_EQ(follow->posCamera, glm::vec3(0, 2.5f, -4));
    // Reset() writes the pitch back to 15 and leaves yaw and roll as they were.
    EXPECT_EQ(cam->transform().eulerAngles(), glm::vec3(15, 12, 3));
}

} // namespace

TEST_F(Camera, ReducedMotionKeepsTheCameraFollowingThroughAHit) {
    engine::SettingsStore store; // in memory
    store.setInt("reducedMotion", 1);
    // The store lives on this test's stack, so the earlier service is put back before the test
    // returns. The checks are EXPECT rather than ASSERT, so a failed one still reaches that line.
    engine::SettingsStore* before_store = world.service<engine::SettingsStore>();
    world.setService<engine::SettingsStore>(&store);
    const double dt = 1.0 / 16.0;
    follow->target = player;
    player->transform().setPosition({1.8f, 0, 3});
    follow->posCamera.x = 1.8f;
    step(20, dt);
    const glm::vec3 before = camPos();

    follow->ActiveShake();
    EXPECT_FALSE(follow->shake);
    // Four steps of 1/16 s cover 0.25 s, the full length a shake would have had.
    for (int i = 0; i < 4; ++i) {
        step(1, dt);
        EXPECT_EQ(camPos().x, before.x) << "frame " << i;
    }
    world.setService<engine::SettingsStore>(before_store);
}
