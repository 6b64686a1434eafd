// The OpenGL ES 3 renderer: draws a RenderFrame, the 3D scene, then the GUI lists (screen
// elements and retained widgets, the immediate GUI) and the overlay list above everything.
#pragma once
#include <future>
#include <memory>
#include <string>

#include "engine/backend/gl/FontAtlas.h"
#include "engine/core/Reflect.h"
#include "engine/render/FontData.h"
#include "engine/render/Renderer.h"

namespace engine {

class GuiAtlas;
class GuiBatch;
class SceneRenderer;
class DrawList;
class FrameAssets;

class GlRenderer : public Renderer {
public:
    GlRenderer();
    ~GlRenderer() override;

    /// Compiles shaders and creates buffers; needs a current GLES 3.0 context. Takes the font
    /// prepareFont started, once it is ready.
    bool init(std::string& error) override;
    void render(const RenderFrame& frame) override;
    const RenderStats& stats() const override { return m_stats; }

    /// Rasterises the font on a worker thread (FontAtlas::rasterize); init() takes it. Without
    /// one the first frame rasterises the frame's font itself.
    void prepareFont(const FontData& font) override;
    /// Hands over a font rasterised ahead of time.
    void setFont(const FontRaster& raster);
    float textWidth(std::string_view text, float size) const override;
    float lineHeight(float size) const override;

    /// Times the renderer's own main-thread work in each frame (RenderStats::ownMs). Every GL
    /// call then goes through a stopwatch, which adds about two clock reads to each (process-wide:
    /// the GL entry points are shared).
    void setOwnTiming(bool on) override;
    /// Reads the back buffer (before presenting) into a PNG file.
    bool saveScreenshot(const std::string& file, int width, int height, std::string& error) override;

    /// The GL context is gone (Android's EGL on pause, a WebGL context loss) or about to be
    /// destroyed: every texture, buffer, shader and the GUI atlas are forgotten without a GL
    /// call. Nothing is drawn until onContextRestored().
    void onContextLost() override;
    /// A new context is current: shaders and buffers are built again at once; meshes, textures
    /// (their pixels made again from the recipes), the GUI atlas and the font as frames need them.
    bool onContextRestored(std::string& error) override;
    /// False between onContextLost() and a successful onContextRestored().
    bool hasContext() const { return m_scene != nullptr; }

    /// Waits until the GPU (or the software rasteriser's threads) has finished the frame.
    void finish();
    /// Wall time of each part of a frame, each finished (glFinish) before the next starts: the
    /// 3D scene, its scaling up to the screen (0 when drawn at full size) and the GUI. For
    /// benchmarks only: the waits take away the overlap of CPU and rasteriser.
    /// Each part's CPU time of the whole process (the rasteriser's threads included) is kept too.
    struct PartTimes {
        double sceneMs = 0, upscaleMs = 0, guiMs = 0;
        double sceneCpuMs = 0, upscaleCpuMs = 0, guiCpuMs = 0;
    };
    /// Frames after this call fill `out` (null: off, the default).
    void timeParts(PartTimes* out) { m_parts = out; }

private:
    void drawList(const FrameAssets& assets, const DrawList& list);
    /// Draws an image in nine parts: corners of `border` source pixels drawn at border x scale.
    void nineSlice(const Rect& r, int page, const glm::vec4& uv, float srcW, float srcH, float border, float scale,
                   const glm::vec4& color, const Rect& clip);
    void loadFont(const FrameAssets& assets);
    /// Makes the offscreen target the scene is drawn into on large screens; false if the driver
    /// refuses it (the scene is then drawn at full size).
    bool sceneTarget(int width, int height);
    void dropSceneTarget();

    std::unique_ptr<SceneRenderer> m_scene;
    std::unique_ptr<GuiAtlas> m_atlas;
    std::unique_ptr<GuiBatch> m_batch;
    std::unique_ptr<FontAtlas> m_font;
    bool m_fontTried = false;
    std::future<FontRaster> m_fontJob; // from prepareFont, until init takes it
    FontData m_fontData;               // the font in use, rasterised again on a new context
    bool m_fontKnown = false;
    RenderStats m_stats;
    bool m_ownTiming = false;
    /// Frames the CPU may run ahead of the rasteriser: the simulation and submission of a frame
    /// overlap the drawing of the previous one, for one frame more of latency.
    static constexpr int kFramesInFlight = 2;
    void* m_fences[kFramesInFlight] = {}; // GLsync of the last frames, a ring
    int m_fenceSlot = 0;
    PartTimes* m_parts = nullptr;
    uint32_t m_sceneFbo = 0, m_sceneColor = 0, m_sceneDepth = 0;
    int m_sceneW = 0, m_sceneH = 0;
};

} // namespace engine
