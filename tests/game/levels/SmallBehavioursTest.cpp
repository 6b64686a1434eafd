// Decorations and small scene helpers: rotate, AlphaText, ControlScene, SetFPS.
#include <gtest/gtest.h>

#include <cmath>

#include "LevelsWorld.h"
#include "engine/gui/ScreenTexture.h"
#include "engine/input/Key.h"
#include "game/levels/AlphaText.h"
#include "game/levels/ControlScene.h"
#include "game/levels/SetFPS.h"
#include "game/levels/rotate.h"

namespace {

// Steps four small components through simulated frames and compares what they leave in the
// transform, texture colour, scene, audio and platform state. A test adds the component to an
// entity, sets its public fields, then advances frames so that it can act. Time scale is part of
// the setup: a scale of zero shows that rotate ignores a pause while AlphaText stops for it.
// ControlScene first needs a press, and only then queues its delayed load.
class SmallWorld : public lrtest::LevelsWorld {};

TEST_F(SmallWorld, RotateTurnsAboutTheFirstSetAxisPerFrameEvenWhenPaused) {
    struct Case {
        // An earlier axis beats z when both flags are set: x with z turns only x, so the expected
        // angles are {20, 0, 0}.
        bool x, y, z;
        glm::vec3 euler; // after 10 frames at the default 2 degrees
    } cases[] = {{true, false, true, {20, 0, 0}},
                 {false, true, true, {0, 20, 0}},
                 {false, false, true, {0, 0, 20}},
                 {false, false, false, {0, 0, 0}}};
    // With a zero scale, a dependence on scaled time would show as 0 degrees instead of 20.
    world.setTimeScale(0);
    for (const Case& c : cases) {
        engine::Entity* e = sceneEntity("Prop");
        auto* r = e->addComponent<game::rotate>();
        r->rotateX = c.x;
        r->rotateY = c.y;
        r->rotateZ = c.z;
        frames(10);
        glm::vec3 got = e->transform().localEulerAngles();
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.euler[i], 1e-3) << c.x << c.y << c.z << " axis " << i;
        world.destroy(e);
    }
}

TEST_F(SmallWorld, AlphaTextPulsesInScaledTime) {
    engine::Entity* e = sceneEntity("Hint");
    auto* tex = e->addComponent<engine::ScreenTexture>();
    auto* pulse = e->addComponent<game::AlphaText>();
    frames(1);
    EXPECT_EQ(tex->color.a, 0.0f); // default speed 0, count 0
    pulse->speedFade = 3;
    // 30 frames of 0.25 s at speed 3 add 30 * 0.25 * 3 = 22.5. The sine there is about -0.49, so
    // alpha is about -0.24 and is not clamped.
    frames(30, 0.25);
    EXPECT_FLOAT_EQ(pulse->count, 22.5f);
    EXPECT_FLOAT_EQ(tex->color.a, 0.5f * std::sin(22.5f)); // negative half-wave handed on
    EXPECT_EQ(tex->color.r, 0.5f);
    world.setTimeScale(0);
    frames(5, 0.25);
    EXPECT_FLOAT_EQ(pulse->count, 22.5f);
}

TEST_F(SmallWorld, ControlSceneActsOnceOnTheFirstPress) {
    enterScene("mainmanu");
    auto* cs = sceneEntity("Tap")->addComponent<game::ControlScene>();
    cs->sfxButton.id = world.assets().add(engine::AssetKind::Sound, "Click", nullptr);
    frames(5);
    EXPECT_EQ(audio.oneShotCount(), 0);
    input.keyEvent(engine::Key::Space, true);
    frames(1);
    input.keyEvent(engine::Key::Space, false);
    // A second press of another kind, one frame later, must add neither a sound nor another load.
    input.mouseButton(0, true, glm::vec2(10, 10));
    frames(1);
    EXPECT_TRUE(cs->oneshotSfx);
    EXPECT_EQ(audio.oneShotCount(), 1);
    EXPECT_TRUE(cs->isInvoking("LoadScene"));
    // "GamePlay" is not in the build list: the load is reported and ignored, the scene stays.
    engine::setDiagQuiet(true);
    frames(40);
    engine::setDiagQuiet(false);
    EXPECT_FALSE(cs->isInvoking("LoadScene"));
    EXPECT_TRUE(scenes.loads.empty());
    EXPECT_EQ(world.sceneName(), "mainmanu");
    EXPECT_EQ(audio.oneShotCount(), 1);
}

TEST_F(SmallWorld, SetFPSAppliesItsTargetAndZeroOrLessMeansThePlatformDefault) {
    // The rate left by an earlier scene (30) never outlives a scene that asks for the default.
    for (int before : {0, 30}) {
        for (int target : {0, -30, 60}) {
            // Set before the component exists, so a target of 0 or -30 has to overwrite the 30 and
            // cannot pass by leaving the rate alone.
            platform.setTargetFrameRate(before);
            auto* fps = sceneEntity("FPS")->addComponent<game::SetFPS>();
            fps->fpsTarget = target;
            frames(1);
            EXPECT_EQ(platform.targetFrameRate(), target > 0 ? target : 0) << before << " then " << target;
        }
    }
}

} // namespace
