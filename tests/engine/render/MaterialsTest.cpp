// Run-time material changes and the choice of the main camera.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Materials.h"
#include "engine/render/MeshRenderer.h"

using namespace engine;

// Renderers refer to a material by id, so replacing the data behind that id reaches all of them.
// The new data must take over tiling and the unlit flag from the old.
TEST(Materials, ChangingTheMainTextureReachesEverySharerAndKeepsTheRest) {
    World world;
    Assets& a = world.assets();
    // The textures need only ids here, so they are added without data.
    uint32_t t1 = a.add(AssetKind::Texture, "t1", nullptr), t2 = a.add(AssetKind::Texture, "t2", nullptr);
    auto data = std::make_shared<MaterialData>();
    data->mainTexture.id = t1;
    data->tiling = {2, 3};
    data->unlit = true;
    MaterialRef mat;
    mat.id = a.add(AssetKind::Material, "mat_street", data);
    // Taken before the change, to compare the old data with what the same reference yields
    // afterwards.
    const MaterialData* before = materialData(world, mat);

    TextureRef next;
    next.id = t2;
    setMaterialTexture(world, mat, next);
    EXPECT_EQ(materialTexture(world, mat).id, t2);
    const MaterialData* after = materialData(world, mat);
    EXPECT_EQ(after->tiling, glm::vec2(2, 3));
    EXPECT_TRUE(after->unlit);
    EXPECT_EQ(before->mainTexture.id, t1) << "data handed out earlier is never changed under a reader";

    // Unknown or wrong-kind references do nothing.
    MaterialRef bogus;
    // A texture's id inside a material reference: the id exists, but its kind is wrong, so reading
    // it back gives texture 0.
    bogus.id = t1;
    setMaterialTexture(world, bogus, next);
    setMaterialTexture(world, MaterialRef{}, next);
    EXPECT_EQ(materialTexture(world, bogus).id, 0u);
}

// The untagged camera is created first, so picking by creation order would fail the first check.
// Deactivating the entity or disabling the component both take a camera out of the choice, and
// with none left the result is null.
TEST(Materials, MainCameraIsTheTaggedOneWhileItRuns) {
    World world;
    Entity* other = world.createEntity("Other");
    other->addComponent<Camera>();
    Entity* main = world.createEntity("Main");
    main->setTag("MainCamera");
    Camera* mainCam = main->addComponent<Camera>();
    world.step(1.0 / 60);
    EXPECT_EQ(findMainCamera(world), mainCam);
    main->setActive(false);
    EXPECT_EQ(findMainCamera(world), other->getComponent<Camera>());
    other->getComponent<Camera>()->setEnabled(false);
    EXPECT_EQ(findMainCamera(world), nullptr);
}
