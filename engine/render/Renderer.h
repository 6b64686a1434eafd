// The renderer interface a graphics backend implements, and the per-frame figures it reports.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/gui/TextMetrics.h"

namespace engine {

struct FontData;
struct RenderFrame;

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
    /// Milliseconds render() waited for an earlier frame still in flight before starting.
    double fenceWaitMs = 0;
    /// Main-thread time of the renderer's own code in the frame (batching and submitting it:
    /// everything in render() but the time inside GL calls, the wait for the rasteriser
    /// included), in milliseconds; -1 unless the backend was asked to time it.
    float ownMs = -1;
    /// GL calls made by the frame, when ownMs is measured.
    int glCalls = 0;
};

/// Draws frames of plain data (RenderFrame) into the window's framebuffer. Its text metrics are
/// those of the font it draws labels with.
class Renderer : public TextMetrics {
public:
    virtual ~Renderer() = default;

    /// Makes what frames are drawn with; needs the window's graphics context. False, with the
    /// reason in `error`, when it cannot.
    virtual bool init(std::string& error) = 0;
    /// Draws one frame.
    virtual void render(const RenderFrame& frame) = 0;
    /// Figures of the last frame.
    virtual const RenderStats& stats() const = 0;

    /// Starts preparing the GUI's font ahead of the first frame (off the main thread where it
    /// can), so that frame does not wait for it.
    virtual void prepareFont(const FontData& font) = 0;
    /// The graphics context is gone (a phone's EGL on pause, a WebGL context loss) or about to
    /// be destroyed: nothing is drawn until onContextRestored().
    virtual void onContextLost() = 0;
    /// A new context is current: everything frames need is made again.
    virtual bool onContextRestored(std::string& error) = 0;

    /// Saves the frame just drawn (width x height pixels) as a PNG file.
    virtual bool saveScreenshot(const std::string& file, int width, int height, std::string& error) = 0;
    /// Times the renderer's own main-thread work in each frame (RenderStats::ownMs).
    virtual void setOwnTiming(bool on) = 0;
};

} // namespace engine
