// The 3D frame worked out without the GPU: which renderers are drawn, how they are batched, what
// frustum culling drops, and the draw order the backend follows.
#include <gtest/gtest.h>

#include <memory>

#include "engine/content/procedural/MeshGen.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameBuilder.h"
#include "engine/render/MaterialData.h"
#include "engine/render/MeshRenderer.h"

using namespace engine;

namespace {

/// A camera at the origin looking down +z, a cube and a flat street mesh, an opaque and a
/// transparent material.
struct SmallScene {
    World world;
    MeshRef cube, street, empty;
    // A default-constructed MaterialRef stands for having no material; the first test passes one
    // to check that such a renderer is left out.
    MaterialRef opaque, glass;

    SmallScene() {
        Assets& a = world.assets();
        cube.id = a.add(AssetKind::Mesh, "cube",
                        std::make_shared<MeshData>(meshgen::box({1, 1, 1}, {0, 0, 0}, glm::vec4(1), glm::vec4(1))));
        street.id = a.add(AssetKind::Mesh, "street",
                          std::make_shared<MeshData>(meshgen::quad({10, 40}, {0, 0, 0}, 1, 1, {1, 1}, glm::vec4(1))));
        // Registered under an id of its own but without geometry, so a renderer using it is left
        // out for its empty mesh and not for a missing id.
        empty.id = a.add(AssetKind::Mesh, "empty", std::make_shared<MeshData>());
        opaque.id = a.add(AssetKind::Material, "opaque", std::make_shared<MaterialData>());
        auto g = std::make_shared<MaterialData>();
        g->transparent = true;
        glass.id = a.add(AssetKind::Material, "glass", g);
        Entity* cam = world.createEntity("Camera");
        cam->setTag("MainCamera");
        cam->addComponent<Camera>();
    }
    // The position is local, so it is also the world position until the entity gets a parent. The
    // renderer is returned so that a test can disable it or reach its entity.
    MeshRenderer* add(const char* name, MeshRef mesh, MaterialRef mat, glm::vec3 at) {
        Entity* e = world.createEntity(name);
        e->transform().setLocalPosition(at);
        auto* mr = e->addComponent<MeshRenderer>();
        mr->mesh = mesh;
        mr->material = mat;
        return mr;
    }
    // Steps the world by one frame before building, so whatever a test changed since the last call
    // has been through an update. The result is a reference; a test that compares two frames
    // copies what it needs from the first.
    const FrameDescription& build() {
        world.step(1.0 / 60);
        return builder.build(world, 640, 360);
    }
    FrameBuilder builder;
};

// Only the first batch with this mesh and material is counted, so an expected 2 also shows that
// both renderers share one batch. An absent batch and an emptied one both give 0.
size_t instancesOf(const FrameDescription& f, uint32_t mesh, uint32_t material) {
    for (const FrameBatch& b : f.batches)
        if (b.mesh == mesh && b.material == material) return b.instances.size();
    return 0;
}

} // namespace

TEST(FrameDescription, BatchesByMeshAndMaterialAndCullsWhatTheCameraCannotSee) {
    SmallScene s;
    // a and b share mesh and material and make one batch of two; c differs in material only and
    // gets a batch of its own.
    s.add("a", s.cube, s.opaque, {0, 0, 10});
    s.add("b", s.cube, s.opaque, {2, 0, 20});
    s.add("c", s.cube, s.glass, {0, 0, 15});
    s.add("behind", s.cube, s.opaque, {0, 0, -10});
    s.add("beyondFar", s.cube, s.opaque, {0, 0, 500});
    s.add("farLeft", s.cube, s.opaque, {-200, 0, 10});
    s.add("noMesh", s.empty, s.opaque, {0, 0, 10});
    s.add("noMaterial", s.cube, MaterialRef{}, {0, 0, 10});
    // Stands inside the view at z = 12, so only its disabled state keeps it out; if it were drawn,
    // the opaque cube batch would count 3.
    s.add("stopped", s.cube, s.opaque, {0, 0, 12})->setEnabled(false);
    Entity* off = s.world.createEntity("inactive");
    off->addComponent<MeshRenderer>()->mesh = s.cube;
    off->setActive(false);

    const FrameDescription& f = s.build();
    ASSERT_TRUE(f.hasCamera);
    EXPECT_EQ(instancesOf(f, s.cube.id, s.opaque.id), 2u);
    EXPECT_EQ(instancesOf(f, s.cube.id, s.glass.id), 1u);
    // The renderers without geometry or material, the disabled one and the inactive one are left
    // out without being counted here.
    EXPECT_EQ(f.culled, 3) << "behind the eye, past the far plane and off to the side";
    EXPECT_EQ(f.order.size(), 2u);
    const FrameBatch& first = f.batches[f.order[0]];
    EXPECT_FALSE(first.transparent);
    // The camera is at the origin looking along z, so the depths are 10 for a and 20 for b, and
    // the batch takes the smaller.
    EXPECT_NEAR(first.depth, 10.0f, 1e-3f) << "an opaque batch sorts by its nearest instance";
    // Instances carry the model matrix rows: translation in the last column.
    EXPECT_EQ(first.instances[0].row0.w, 0.0f);
    EXPECT_EQ(first.instances[0].row2.w, 10.0f);
    // Instance 0 is a and instance 1 is b at x = 2, so these checks also fix the instances in the
    // order they were added.
    EXPECT_EQ(first.instances[1].row0.w, 2.0f);
}

TEST(FrameDescription, DrawOrderIsOpaqueNearToFarThenGroundThenTransparentFarToNear) {
    SmallScene s;
    // Each name makes a separate material, which puts each renderer in a separate batch and lets a
    // material id stand for one renderer in the order checks.
    auto mat = [&](const char* name, bool transparent) {
        auto d = std::make_shared<MaterialData>();
        d->transparent = transparent;
        MaterialRef m;
        m.id = s.world.assets().add(AssetKind::Material, name, d);
        return m;
    };
    MaterialRef near = mat("near", false), far = mat("far", false), glassNear = mat("glassNear", true),
                glassFar = mat("glassFar", true);
    // Added in an order that matches none of the sorted orders.
    s.add("glassNear", s.cube, glassNear, {0, 0, 8});
    s.add("street", s.street, s.opaque, {0, -1, 5}); // nearest of all, yet drawn after the opaque meshes
    s.add("far", s.cube, far, {0, 0, 30});
    s.add("glassFar", s.cube, glassFar, {0, 0, 25});
    s.add("near", s.cube, near, {0, 0, 6});

    const FrameDescription& f = s.build();
    ASSERT_EQ(f.order.size(), 5u);
    // The order holds indices into the batch list; turning them into material ids makes the check
    // independent of where each batch is stored.
    std::vector<uint32_t> materials;
    for (uint32_t i : f.order) materials.push_back(f.batches[i].material);
    EXPECT_EQ(materials, (std::vector<uint32_t>{near.id, far.id, s.opaque.id, glassFar.id, glassNear.id}));
    EXPECT_TRUE(f.batches[f.order[2]].ground);
    EXPECT_FALSE(f.batches[f.order[0]].ground);

    // Moving the far cube in front swaps the opaque pair; batches keep their indices (the backend
    // keys its buffers by them) and an emptied batch drops out of the order.
    std::vector<FrameBatch> before = f.batches;
    // The far cube goes from depth 30 to 3, in front of the near one at 6. The batches were copied
    // beforehand because f is a reference and the next build may write over what it refers to.
    s.world.findByName("far")->transform().setLocalPosition({0, 0, 3});
    s.world.findByName("glassNear")->setActive(false);
    const FrameDescription& g = s.build();
    // Still five batches, although glassNear has nothing left to draw. This has to be an ASSERT,
    // since the loop after it indexes both lists by the old size.
    ASSERT_EQ(g.batches.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(g.batches[i].material, before[i].material);
    materials.clear();
    for (uint32_t i : g.order) materials.push_back(g.batches[i].material);
    EXPECT_EQ(materials, (std::vector<uint32_t>{far.id, near.id, s.opaque.id, glassFar.id}));
}

TEST(FrameDescription, WithoutACameraOnlyTheSkyIsDescribed) {
    World world;
    FrameBuilder builder;
    world.step(1.0 / 60);
    const FrameDescription& f = builder.build(world, 320, 200);
    EXPECT_FALSE(f.hasCamera);
    EXPECT_TRUE(f.order.empty());
    // With no camera to ask, the sky colour is the one a newly made Camera starts with.
    EXPECT_EQ(f.skyTop, Camera{}.skyTop);
}

TEST(FrameDescription, PlacementsFollowMovesOfTheRendererAndOfItsParents) {
    SmallScene s;
    Entity* street = s.world.createEntity("street");
    street->transform().setLocalPosition({0, 0, 20});
    MeshRenderer* child = s.add("child", s.cube, s.opaque, {1, 0, 0});
    // Passing false keeps the local numbers, so (1, 0, 0) is now measured from the street at z =
    // 20 and the world position becomes (1, 0, 20).
    child->entity().setParent(street, false);
    s.add("still", s.cube, s.glass, {0, 0, 10});
    // Reads the translation of the first instance with this material, which is enough because each
    // material here has one renderer. The fallback (-1, -1, -1) equals none of the expected
    // positions, so a missing instance fails the check.
    auto rowsOf = [&](const FrameDescription& f, uint32_t material) {
        for (const FrameBatch& b : f.batches)
            if (b.material == material && !b.instances.empty())
                return glm::vec3(b.instances[0].row0.w, b.instances[0].row1.w, b.instances[0].row2.w);
        return glm::vec3(-1);
    };
    EXPECT_EQ(rowsOf(s.build(), s.opaque.id), glm::vec3(1, 0, 20));
    // The child's own transform is not written, so a placement refreshed only on the child's own
    // changes would stay at z = 20.
    street->transform().setLocalPosition({0, 0, 30}); // only the parent moves
    EXPECT_EQ(rowsOf(s.build(), s.opaque.id), glm::vec3(1, 0, 30));
    child->transform().setLocalPosition({-1, 2, 0});
    const FrameDescription& f = s.build();
    // The new local (-1, 2, 0) is added to the street's (0, 0, 30), which has not moved since the
    // last build.
    EXPECT_EQ(rowsOf(f, s.opaque.id), glm::vec3(-1, 2, 30));
    EXPECT_EQ(rowsOf(f, s.glass.id), glm::vec3(0, 0, 10)) << "an unmoved renderer keeps its placement";
}
