// The renderer interface a window backend implements, and the per-frame figures it reports.
#pragma once
#include <cstdint>

namespace engine {

class World;

/// Counters of the last rendered frame (read by the debug overlay and benchmarks).
struct RenderStats {
    int drawCalls = 0;
    int triangles = 0;
    int instances = 0;
    int batches = 0;
    /// Bytes of instance data sent to the GPU this frame (only what moved is re-sent).
    int64_t instanceBytesUploaded = 0;
    /// Renderers skipped by frustum culling.
    int culled = 0;
    float frameMs = 0;
    /// Main-thread time of the renderer's own code in the frame (describing, batching and
    /// submitting it: everything in render() but the time inside GL calls, the wait for the
    /// rasteriser included), in milliseconds; -1 unless the backend was asked to time it.
    float ownMs = -1;
    /// GL calls made by the frame, when ownMs is measured.
    int glCalls = 0;
};

/// Draws a world's scene and GUI into the current framebuffer.
class Renderer {
public:
    virtual ~Renderer() = default;
    /// Renders one frame at the given drawable size in pixels.
    virtual void render(World& world, int width, int height) = 0;
    /// Figures of the last frame.
    virtual const RenderStats& stats() const = 0;
};

} // namespace engine
