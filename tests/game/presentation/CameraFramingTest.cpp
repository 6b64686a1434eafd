// The run camera's framing by screen shape, on the real run scene's camera: the authored framing
// unchanged at 16:9 and wider; upright, the whole street at the runner on screen, the street ahead
// as far as in landscape, the runner narrow, and the vertical view within the genre's range.
#include <gtest/gtest.h>

#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/content/ContentLoader.h"
#include "engine/core/World.h"
#include "engine/gui/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Sky.h"
#include "game/player/Controller.h"
#include "game/presentation/CameraFollow.h"
#include "game/presentation/CameraFraming.h"

namespace {

using game::CameraFollow;

struct View {
    float fieldOfView, distance, height, angle, fogEnd, farClip, skyFogEnd;
};

class Framing : public ::testing::Test {
protected:
    void SetUp() override {
        world.setService<engine::Screen>(&screen);
        loader.loadAll(world);
        world.setSceneSource(&loader);
        ASSERT_TRUE(world.loadSceneNow("gameplay"));
        world.step(1.0 / 60);
        engine::Entity* e = world.findWithTag("MainCamera");
        ASSERT_NE(e, nullptr);
        cam = e->getComponent<engine::Camera>();
        follow = e->getComponent<CameraFollow>();
        ASSERT_NE(e->getComponent<game::CameraFraming>(), nullptr);
        std::vector<engine::Sky*> skies;
        world.findComponents(skies);
        ASSERT_FALSE(skies.empty());
        sky = skies.front();
    }
    void TearDown() override { CameraFollow::instace = nullptr; }

    View at(int w, int h) {
        screen = {w, h};
        world.step(1.0 / 60);
        return {cam->fieldOfView, follow->distance, follow->height, follow->angle, cam->fogEnd, cam->farClip,
                sky->fogEnd};
    }

    // Clip-space position of a world point seen from the follow's place behind a runner at
    // (runnerX, 0, 0), as the renderer projects it.
    glm::vec4 clip(const View& v, float runnerX, glm::vec3 p) const {
        const glm::vec3 eye(runnerX, v.height, v.distance);
        const glm::vec3 fwd(0, -std::sin(glm::radians(v.angle)), std::cos(glm::radians(v.angle)));
        const glm::vec3 up(0, std::cos(glm::radians(v.angle)), std::sin(glm::radians(v.angle)));
        const glm::mat4 view = glm::lookAtLH(eye, eye + fwd, up);
        const glm::mat4 proj =
            glm::perspectiveLH_NO(glm::radians(v.fieldOfView), float(screen.width) / float(screen.height), 0.3f, v.farClip);
        return proj * view * glm::vec4(p, 1);
    }
    bool onScreen(const View& v, float runnerX, glm::vec3 p) const {
        const glm::vec4 c = clip(v, runnerX, p);
        return c.w > 0 && std::fabs(c.x) <= c.w && std::fabs(c.y) <= c.w;
    }

    engine::Screen screen;
    engine::World world;
    engine::ContentLoader loader{LR_SOURCE_DIR "/content"};
    engine::Camera* cam = nullptr;
    CameraFollow* follow = nullptr;
    engine::Sky* sky = nullptr;
};

TEST_F(Framing, SixteenByNineAndWiderKeepTheAuthoredFraming) {
    for (const engine::Screen s : {engine::Screen{1280, 720}, {1920, 1080}, {2400, 1080}, {3200, 1440}}) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        const View v = at(s.width, s.height);
        EXPECT_EQ(v.fieldOfView, 60);
        EXPECT_EQ(v.distance, -4);
        EXPECT_EQ(v.height, 2.5f);
        EXPECT_EQ(v.angle, 15);
        EXPECT_EQ(v.fogEnd, 110);
        EXPECT_EQ(v.farClip, 140);
        EXPECT_EQ(v.skyFogEnd, 110);
    }
    // Back to the authored framing exactly after an upright spell (the phone turned twice).
    at(1080, 2400);
    const View back = at(1280, 720);
    EXPECT_EQ(back.fieldOfView, 60);
    EXPECT_EQ(back.distance, -4);
    EXPECT_EQ(back.height, 2.5f);
    EXPECT_EQ(back.fogEnd, 110);
    EXPECT_EQ(back.skyFogEnd, 110);
    EXPECT_EQ(cam->fogStart, 50);
}

TEST_F(Framing, UprightTheWholeStreetAtTheRunnerAndAheadStaysOnScreen) {
    const View wide = at(1280, 720);
    // How far ahead of the runner the street shows in landscape: out to the fog's end.
    const float landscapeAhead = wide.fogEnd - std::hypot(wide.distance, wide.height);
    const float lane = game::Controller::kLaneWidth, half = 0.7f, top = 3.0f, depth = 0.75f;
    for (const engine::Screen s : {engine::Screen{1080, 2400}, {1170, 2532}, {720, 1600}, {412, 915}, {1536, 2048},
                                   {1000, 1000}}) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        const View v = at(s.width, s.height);
        EXPECT_GE(v.fieldOfView, 50);
        EXPECT_LE(v.fieldOfView, 75);
        for (float runnerX : {-lane, 0.0f, lane}) {
            SCOPED_TRACE("runner at x " + std::to_string(runnerX));
            // Every corner of a tall block in each lane, from the fog's end until its front
            // reaches the runner.
            for (float x : {-lane, 0.0f, lane})
                for (float z : {depth, 5.0f, 20.0f, landscapeAhead})
                    for (float dx : {-half, half})
                        for (float dz : {-depth, depth})
                            for (float y : {0.0f, top})
                                EXPECT_TRUE(onScreen(v, runnerX, {x + dx, y, z + dz}))
                                    << "lane x " << x << ", " << z << " m ahead, corner " << dx << "," << y << "," << dz;
            // The runner (0.7 m wide) covers at most 15 % of the width.
            const glm::vec4 l = clip(v, runnerX, {runnerX - 0.35f, 0.9f, 0});
            const glm::vec4 r = clip(v, runnerX, {runnerX + 0.35f, 0.9f, 0});
            EXPECT_LE((r.x / r.w - l.x / l.w) / 2, 0.15f);
        }
        // The street ahead shows at least as far as in landscape: the fog and the far clip moved
        // out with the camera.
        const float eyeToRunner = std::hypot(v.distance, v.height);
        EXPECT_GE(v.fogEnd - eyeToRunner, landscapeAhead - 1e-3f);
        EXPECT_GE(v.skyFogEnd - eyeToRunner, landscapeAhead - 1e-3f);
        EXPECT_GE(v.farClip, v.fogEnd);
    }
}

TEST_F(Framing, NarrowerScreensNeverSeeLessOfTheStreet) {
    // From 16:9 to the narrowest phones the camera only moves back and widens: no jump back in.
    float lastDistance = 0, lastFov = 0;
    for (int w = 1280; w >= 300; w -= 20) {
        const View v = at(w, 720);
        if (lastFov > 0) {
            EXPECT_LE(v.distance, lastDistance + 1e-4f) << w;
            EXPECT_GE(v.fieldOfView, lastFov - 1e-4f) << w;
        }
        lastDistance = v.distance;
        lastFov = v.fieldOfView;
    }
}

} // namespace
