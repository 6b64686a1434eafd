// Builds a world's RenderFrame each frame: the 3D frame description at the scene's size, the
// GUI's draw lists, the main camera's clear colour and the world's assets. The overlay list
// belongs to the caller (what it holds is up to the app: ads, diagnostics).
#pragma once
#include "engine/render/FrameBuilder.h"
#include "engine/render/RenderFrame.h"

namespace engine {

class World;

class WorldFrame {
public:
    /// The frame of `world` for a drawable of width x height pixels, with `overlay` above it.
    /// It points into the world and this builder: valid until either changes.
    const RenderFrame& build(const World& world, int width, int height, const DrawList* overlay = nullptr);
    /// The last frame's 3D description (what was culled, batched and sorted).
    const FrameDescription& scene() const { return m_builder.frame(); }

private:
    FrameBuilder m_builder;
    RenderFrame m_frame;
};

} // namespace engine
