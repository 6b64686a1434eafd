// The character mover: stops on and slides along static colliders, and reports grounded.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/PhysicsSystem.h"
#include "support/WorldFixture.h"

using namespace engine;

namespace {

// Runs a capsule mover against a small static scene and checks where it stops and which contact
// flags it reports. SetUp builds a floor with its top at y = 0 and a wall with its near face at x
// = 2.5, puts the mover at y = 2 and steps once before any test moves it. The tests then displace
// it through move, directly or through fall, and read position and flags afterwards.
class Mover : public lrtest::WorldFixture {
protected:
    PhysicsSystem physics{world};
    CharacterMover* mover = nullptr;

    void SetUp() override {
        Entity* floor = world.createEntity("Floor");
        auto* c = floor->addComponent<BoxCollider>();
        c->center = {0, -0.5f, 0};
        c->size = {10, 1, 40};
        Entity* wall = world.createEntity("Wall");
        wall->transform().setPosition({3, 1, 0});
        wall->addComponent<BoxCollider>()->size = {1, 2, 40};
        Entity* p = world.createEntity("Player");
        p->transform().setPosition({0, 2, 0});
        mover = p->addComponent<CharacterMover>();
        mover->radius = 0.4f;
        mover->height = 1.8f;
        // Half the height, so the capsule's lower end sits at the entity's position and pos().y is
        // the gap above the floor.
        mover->center = {0, 0.9f, 0};
        mover->skinWidth = 0.05f;
        step();
    }
    glm::vec3 pos() const { return mover->entity().transform().position(); }
    // Simple gravity: fall at 20 u/s^2 from a vertical speed, one move a frame.
    void fall(float& vy, int frames) {
        for (int i = 0; i < frames; ++i) {
            vy -= 20.0f / 60.0f;
            mover->move({0, vy / 60.0f, 0});
            // Speed is dropped on landing so it does not build up while standing. The next frame
            // still pushes down by about 0.006, so the floor is tested again.
            if (mover->isGrounded() && vy < 0) vy = 0;
            step();
        }
    }
};

} // namespace

TEST_F(Mover, GroundedAfterLandingAndWhileStandingButNotWhileRising) {
    float vy = 0;
    fall(vy, 60);
    EXPECT_TRUE(mover->isGrounded());
    EXPECT_NEAR(pos().y, 0.05f, 0.01f) << "rests on the floor at its skin";
    mover->move(glm::vec3(0.0f));
    EXPECT_TRUE(mover->isGrounded()) << "a zero move keeps it grounded";
    mover->move({0.1f, 0, 0.2f});
    EXPECT_TRUE(mover->isGrounded()) << "walking along the floor";
    mover->move({0, 0.02f, 0}); // the first frame of a jump, still within the skin
    EXPECT_FALSE(mover->isGrounded());
    vy = 8;
    // Speed starts at 8 and loses 1/3 a frame, so it is still about 4.7 upwards after ten frames.
    for (int i = 0; i < 10; ++i) {
        vy -= 20.0f / 60.0f;
        mover->move({0, vy / 60.0f, 0});
        EXPECT_FALSE(mover->isGrounded()) << "rising, frame " << i;
    }
    fall(vy, 120);
    EXPECT_TRUE(mover->isGrounded());
    EXPECT_TRUE(mover->collidedBelow() || mover->isGrounded());
}

TEST_F(Mover, FastFallStopsOnTheFloorInsteadOfPassingThrough) {
    // One move from y = 2 would end at -48, far below the floor's 1-unit thickness, so testing
    // only the end position would miss it.
    mover->move({0, -50, 0});
    EXPECT_TRUE(mover->isGrounded());
    EXPECT_TRUE(mover->collidedBelow());
    EXPECT_NEAR(pos().y, 0.05f, 0.01f);
}

TEST_F(Mover, SlidesAlongAWall) {
    float vy = 0;
    fall(vy, 60);
    // Diagonal into the wall at x = 2.5: x stops at the wall, z keeps going.
    for (int i = 0; i < 30; ++i) mover->move({0.2f, -0.01f, 0.1f});
    EXPECT_TRUE(mover->collidedSides());
    // Thirty moves of 0.2 would carry x to 6; it stops at 2.05, the wall's face less radius and
    // skin.
    EXPECT_NEAR(pos().x, 2.5f - 0.4f - 0.05f, 0.01f);
    EXPECT_NEAR(pos().z, 3.0f, 1e-3f);
    EXPECT_TRUE(mover->isGrounded());
}

TEST_F(Mover, WalksOffAnEdgeAndFalls) {
    float vy = 0;
    fall(vy, 60);
    // The floor ends at z = 20 and z = 25 takes about 125 moves; the limit of 200 ends the loop if
    // the mover gets stuck.
    for (int i = 0; i < 200 && pos().z < 25; ++i) mover->move({0, -0.01f, 0.2f});
    EXPECT_GT(pos().z, 20.5f);
    EXPECT_FALSE(mover->isGrounded());
    EXPECT_LT(pos().y, 0.0f);
}
