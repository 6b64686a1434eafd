/*
 * Finds the textures a world can draw by running one visitor over the components of its live
 * entities and templates. texturesInUse gathers the ids, following a material to its main texture,
 * and texturesToGenerate narrows them to those whose data still needs pixels. The visitor's set of
 * seen ids lasts for the whole walk, so sharing between entities and templates adds no repeats.
 */
#include "engine/render/TextureUse.h"

#include <unordered_set>

#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/render/MaterialData.h"
#include "engine/render/TextureData.h"

namespace engine {

namespace {

/// Walks every field and keeps the texture and material references.
class TextureCollector final : public WalkingVisitor {
public:
    TextureCollector(const Assets& assets, std::vector<uint32_t>& out) : m_assets(assets), m_out(out) {}

    // An empty or stale reference is skipped. A material is followed only when the asset's own
    // kind agrees with the field's, because its data is then read as MaterialData.
    void visitAsset(const char*, AssetRef& ref, AssetKind kind) override {
        if (!ref || !m_assets.valid(ref.id)) return;
        if (kind == AssetKind::Material && m_assets.kind(ref.id) == AssetKind::Material) {
            if (const MaterialData* m = m_assets.data<MaterialData>(ref.id)) add(m->mainTexture.id);
        } else if (kind == AssetKind::Texture) {
            add(ref.id);
        }
    }

private:
    // Both paths end here, so a material's texture gets the same checks as a direct one.
    // insert().second is true only for a new id, which keeps m_out in first-seen order.
    void add(uint32_t id) {
        if (id && m_assets.valid(id) && m_assets.kind(id) == AssetKind::Texture && m_seen.insert(id).second)
            m_out.push_back(id);
    }
    const Assets& m_assets;
    std::vector<uint32_t>& m_out;
    std::unordered_set<uint32_t> m_seen;
};

void collect(Entity& e, TextureCollector& c) {
    for (Component* comp : e.components()) comp->visit(c);
}

} // namespace

std::vector<uint32_t> texturesInUse(const World& world) {
    std::vector<uint32_t> out;
    TextureCollector c(world.assets(), out);
    // visit() reads only, but is declared for readers and writers alike.
    for (Entity* e : world.entities()) collect(*e, c);
    // Templates are walked with an explicit stack, so children at any depth are reached without
    // recursion.
    for (Entity* t : world.templates()) {
        std::vector<Entity*> stack{t};
        while (!stack.empty()) {
            Entity* e = stack.back();
            stack.pop_back();
            collect(*e, c);
            for (Entity* child : e->children()) stack.push_back(child);
        }
    }
    return out;
}

std::vector<const TextureData*> texturesToGenerate(const World& world) {
    std::vector<const TextureData*> out;
    for (uint32_t id : texturesInUse(world))
        if (const TextureData* t = world.assets().data<TextureData>(id); t && t->needsPixels()) out.push_back(t);
    return out;
}

} // namespace engine
