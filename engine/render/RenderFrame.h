// One frame for a renderer, as plain data: the 3D frame description, the GUI's draw lists, an
// overlay list drawn above everything, and a read-only view of the assets they name. A renderer
// draws it and keeps nothing of it but its GPU copies; it never sees the world the frame came from.
#pragma once
#include <cstdint>

#include "engine/core/Reflect.h"
#include "engine/render/FontData.h"

namespace engine {

class Assets;
class DrawList;
struct FrameDescription;
struct MaterialData;
struct MeshData;
struct TextureData;

/// The assets a frame names, by asset id: meshes, textures and materials, and the GUI's font.
/// Null for an id that is not of the kind asked for.
class FrameAssets {
public:
    FrameAssets() = default;
    explicit FrameAssets(const Assets* assets) : m_assets(assets) {}
    /// A mesh that can be drawn (it has triangles).
    const MeshData* mesh(uint32_t id) const;
    const TextureData* texture(uint32_t id) const;
    const MaterialData* material(uint32_t id) const;
    /// The GUI's font: the font asset named "default", else the first font asset; an empty
    /// path when there is none (the built-in font).
    FontData font() const;

private:
    const Assets* m_assets = nullptr;
};

struct RenderFrame {
    /// Drawable size in pixels.
    int width = 0, height = 0;
    /// What the screen is cleared to before the scene (the main camera's clear colour).
    Color clearColor{0.55f, 0.75f, 0.95f, 1};
    /// The 3D scene, described for sceneSize(width, height); null draws no scene.
    const FrameDescription* scene = nullptr;
    /// GUI lists drawn in order over the scene (the screen elements, then the immediate GUI);
    /// null entries are skipped.
    static constexpr int kGuiLists = 2;
    const DrawList* gui[kGuiLists] = {};
    /// Drawn above the GUI (the simulated ads' mock-ups, the debug overlay); may be null.
    const DrawList* overlay = nullptr;
    FrameAssets assets;
};

/// Most pixels the 3D scene is drawn at: on a larger screen it is drawn smaller (same shape)
/// and scaled up, while the GUI is drawn at the screen's own resolution.
constexpr double kMaxScenePixels = 1280.0 * 720.0 * 1.25;
/// Size the 3D scene is drawn at for a screen of width x height.
void sceneSize(int width, int height, int& sceneWidth, int& sceneHeight);

} // namespace engine
