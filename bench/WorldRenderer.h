// The GL renderer with a frame builder of its own: draws a world's frame as the window loop
// would hand it over (built from the world, then drawn), for the benchmarks that draw worlds.
#pragma once
#include "engine/backend/gl/GlRenderer.h"
#include "engine/render/WorldFrame.h"

namespace lrbench {

struct WorldRenderer : engine::GlRenderer {
    engine::WorldFrame frames;
    /// Builds the world's frame for a width x height drawable and draws it.
    void draw(const engine::World& world, int width, int height) { render(frames.build(world, width, height)); }
};

} // namespace lrbench
