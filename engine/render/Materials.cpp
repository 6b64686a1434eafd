#include "engine/render/Materials.h"

#include <memory>

#include "engine/core/World.h"
#include "engine/render/Camera.h"

namespace engine {

const MaterialData* materialData(const World& world, MaterialRef material) {
    const Assets& a = world.assets();
    if (!a.valid(material.id) || a.kind(material.id) != AssetKind::Material) return nullptr;
    return a.data<MaterialData>(material.id);
}

void setMaterialTexture(World& world, MaterialRef material, TextureRef texture) {
    const MaterialData* old = materialData(world, material);
    if (!old) return;
    if (old->mainTexture == texture) return;
    // Assets hold immutable data shared by pointer: swap in a changed copy so every renderer
    // that refers to the material by id sees the new texture from the next draw on.
    auto changed = std::make_shared<MaterialData>(*old);
    changed->mainTexture = texture;
    world.assets().setData(material.id, std::move(changed));
}

TextureRef materialTexture(const World& world, MaterialRef material) {
    const MaterialData* m = materialData(world, material);
    return m ? m->mainTexture : TextureRef{};
}

Camera* findMainCamera(const World& world) {
    if (Entity* e = world.findWithTag("MainCamera"))
        if (Camera* c = e->getComponent<Camera>(); c && c->isRunning()) return c;
    for (Component* c : world.componentsOf(componentTypeOf<Camera>()))
        if (c && !c->isDestroyed() && c->isRunning()) return static_cast<Camera*>(c);
    return nullptr;
}

} // namespace engine
