// The OpenGL ES 3 renderer: the 3D scene, then the GUI (screen elements and retained widgets,
// the immediate GUI), the simulated ads above everything, and the debug overlay.
#pragma once
#include <memory>
#include <string>

#include "engine/core/Reflect.h"
#include "engine/render/Renderer.h"

namespace engine {

class GuiAtlas;
class GuiBatch;
class FontAtlas;
class SceneRenderer;
class DrawList;

class GlRenderer : public Renderer {
public:
    GlRenderer();
    ~GlRenderer() override;

    /// Compiles shaders and creates buffers; needs a current GLES 3.0 context.
    bool init(std::string& error);
    void render(World& world, int width, int height) override;
    const RenderStats& stats() const override { return m_stats; }

    /// Shows or hides the debug overlay (frame time, draw calls, entity count).
    void setDebugOverlay(bool on) { m_debug = on; }
    bool debugOverlay() const { return m_debug; }
    /// Real time of the previous frame, shown by the overlay.
    void setFrameTime(float ms) { m_frameMs = ms; }
    /// Times the renderer's own main-thread work in each frame (RenderStats::ownMs). Every GL
    /// call then goes through a stopwatch, which adds about two clock reads to each (process-wide:
    /// the GL entry points are shared).
    void setOwnTiming(bool on);

    /// Path and atlas size of the font the GUI uses: the font asset named "default" (else the
    /// first font asset); an empty path means the built-in font.
    static void fontOf(const World& world, std::string& path, float& atlasSize);
    static struct FontData fontOf(const World& world);
    /// Hands over a font rasterised ahead of time (FontAtlas::rasterize on another thread);
    /// without one the first frame rasterises the font itself.
    void setFont(const struct FontRaster& raster);

    /// The GL context is gone (Android's EGL on pause, a WebGL context loss) or about to be
    /// destroyed: every texture, buffer, shader and the GUI atlas are forgotten without a GL
    /// call. Nothing is drawn until onContextRestored().
    void onContextLost();
    /// A new context is current: shaders and buffers are built again at once; meshes, textures
    /// (their pixels made again from the recipes), the GUI atlas and the font as frames need them.
    bool onContextRestored(std::string& error);
    /// False between onContextLost() and a successful onContextRestored().
    bool hasContext() const { return m_scene != nullptr; }

    /// Waits until the GPU (or the software rasteriser's threads) has finished the frame.
    void finish();
    /// Milliseconds the last render() waited for a frame in flight to finish before starting.
    double fenceWaitMs() const { return m_fenceWaitMs; }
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

    /// Most pixels the 3D scene is drawn at: on a larger screen it is drawn smaller (same shape)
    /// and scaled up, while the GUI is drawn at the screen's own resolution.
    static constexpr double kMaxScenePixels = 1280.0 * 720.0 * 1.25;
    /// Size the 3D scene is drawn at for a screen of width x height.
    static void sceneSize(int width, int height, int& sceneWidth, int& sceneHeight);

    /// Close button of the simulated interstitial, in pixels from the top-left.
    static Rect overlayCloseRect(int width, int height);

private:
    void drawList(World& world, const DrawList& list);
    void drawAds(World& world, int width, int height);
    void drawDebug(World& world, int width, int height);
    /// Draws an image in nine parts: corners of `border` source pixels drawn at border x scale.
    void nineSlice(const Rect& r, int page, const glm::vec4& uv, float srcW, float srcH, float border, float scale,
                   const glm::vec4& color, const Rect& clip);
    void loadFont(World& world);
    /// Makes the offscreen target the scene is drawn into on large screens; false if the driver
    /// refuses it (the scene is then drawn at full size).
    bool sceneTarget(int width, int height);
    void dropSceneTarget();

    std::unique_ptr<SceneRenderer> m_scene;
    std::unique_ptr<GuiAtlas> m_atlas;
    std::unique_ptr<GuiBatch> m_batch;
    std::unique_ptr<FontAtlas> m_font;
    bool m_fontTried = false;
    RenderStats m_stats;
    RenderStats m_prev;
    bool m_debug = false;
    bool m_ownTiming = false;
    float m_frameMs = 0;
    Rect m_screen;
    /// Frames the CPU may run ahead of the rasteriser: the simulation and submission of a frame
    /// overlap the drawing of the previous one, for one frame more of latency.
    static constexpr int kFramesInFlight = 2;
    void* m_fences[kFramesInFlight] = {}; // GLsync of the last frames, a ring
    int m_fenceSlot = 0;
    double m_fenceWaitMs = 0;
    PartTimes* m_parts = nullptr;
    uint32_t m_sceneFbo = 0, m_sceneColor = 0, m_sceneDepth = 0;
    int m_sceneW = 0, m_sceneH = 0;
};

} // namespace engine
