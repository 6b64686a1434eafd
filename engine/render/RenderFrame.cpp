/*
 * Resolves the asset ids a frame names and picks the size its 3D scene is drawn at. Id lookups
 * share one helper that yields null for a missing store, invalid id or wrong kind.
 */
#include "engine/render/RenderFrame.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Assets.h"
#include "engine/render/MaterialData.h"
#include "engine/render/MeshData.h"
#include "engine/render/TextureData.h"

namespace engine {

namespace {

// T must be the data type that goes with `kind`, since only the kind is checked before the typed
// read.
template <class T> const T* ofKind(const Assets* a, uint32_t id, AssetKind kind) {
    if (!a || !a->valid(id) || a->kind(id) != kind) return nullptr;
    return a->data<T>(id);
}

} // namespace

const MeshData* FrameAssets::mesh(uint32_t id) const {
    const MeshData* d = ofKind<MeshData>(m_assets, id, AssetKind::Mesh);
    return d && !d->indices.empty() ? d : nullptr;
}

const TextureData* FrameAssets::texture(uint32_t id) const {
    return ofKind<TextureData>(m_assets, id, AssetKind::Texture);
}

const MaterialData* FrameAssets::material(uint32_t id) const {
    return ofKind<MaterialData>(m_assets, id, AssetKind::Material);
}

FontData FrameAssets::font() const {
    if (!m_assets) return FontData{};
    uint32_t id = m_assets->find(AssetKind::Font, "default");
    // Id 0 means no font has that name.
    if (!id) {
        auto all = m_assets->all(AssetKind::Font);
        if (!all.empty()) id = all.front();
    }
    const FontData* f = id ? m_assets->data<FontData>(id) : nullptr;
    return f ? *f : FontData{};
}

void sceneSize(int width, int height, int& sceneWidth, int& sceneHeight) {
    sceneWidth = width;
    sceneHeight = height;
    double pixels = double(width) * double(height);
    if (pixels <= kMaxScenePixels) return;
    // Scaling both sides by the root of the pixel ratio keeps the shape: 1920 x 1080 gives k =
    // 0.745, so 1431 x 804.
    double k = std::sqrt(kMaxScenePixels / pixels);
    sceneWidth = std::max(1, int(double(width) * k));
    sceneHeight = std::max(1, int(double(height) * k));
}

} // namespace engine
