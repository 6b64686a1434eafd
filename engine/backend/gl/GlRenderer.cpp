#include "engine/backend/gl/GlRenderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/backend/gl/Gl.h"

#include "engine/backend/gl/FontAtlas.h"
#include "engine/backend/gl/GuiAtlas.h"
#include "engine/backend/gl/GuiBatch.h"
#include "engine/backend/gl/SceneRenderer.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/TextStyle.h"
#include "engine/render/Camera.h"
#include "engine/render/FontData.h"
#include "engine/render/Materials.h"
#include "engine/services/SimulatedAds.h"

namespace engine {

namespace {

glm::vec4 toVec(const Color& c) { return {c.r, c.g, c.b, c.a}; }

const char* sizeName(BannerSize s) {
    switch (s) {
    case BannerSize::Smart: return "smart banner";
    case BannerSize::Banner320x50: return "banner 320 x 50";
    case BannerSize::MediumRect300x250: return "medium rectangle 300 x 250";
    }
    return "banner";
}

} // namespace

GlRenderer::GlRenderer() = default;
GlRenderer::~GlRenderer() {
    for (void* f : m_fences)
        if (f) glDeleteSync(static_cast<GLsync>(f));
    dropSceneTarget();
}

void GlRenderer::sceneSize(int width, int height, int& sceneWidth, int& sceneHeight) {
    sceneWidth = width;
    sceneHeight = height;
    double pixels = double(width) * double(height);
    if (pixels <= kMaxScenePixels) return;
    double k = std::sqrt(kMaxScenePixels / pixels);
    sceneWidth = std::max(1, int(double(width) * k));
    sceneHeight = std::max(1, int(double(height) * k));
}

void GlRenderer::dropSceneTarget() {
    if (m_sceneFbo) glDeleteFramebuffers(1, &m_sceneFbo);
    if (m_sceneColor) glDeleteRenderbuffers(1, &m_sceneColor);
    if (m_sceneDepth) glDeleteRenderbuffers(1, &m_sceneDepth);
    m_sceneFbo = m_sceneColor = m_sceneDepth = 0;
    m_sceneW = m_sceneH = 0;
}

bool GlRenderer::sceneTarget(int width, int height) {
    if (m_sceneFbo && m_sceneW == width && m_sceneH == height) return true;
    dropSceneTarget();
    glGenFramebuffers(1, &m_sceneFbo);
    glGenRenderbuffers(1, &m_sceneColor);
    glGenRenderbuffers(1, &m_sceneDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_sceneColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, m_sceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, m_sceneFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_sceneColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_sceneDepth);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        dropSceneTarget();
        return false;
    }
    m_sceneW = width;
    m_sceneH = height;
    return true;
}

bool GlRenderer::init(std::string& error) {
    m_scene = std::make_unique<SceneRenderer>();
    if (!m_scene->init(error)) return false;
    m_batch = std::make_unique<GuiBatch>();
    if (!m_batch->init(error)) return false;
    m_atlas = std::make_unique<GuiAtlas>();
    m_font = std::make_unique<FontAtlas>();
    return true;
}

FontData GlRenderer::fontOf(const World& world) {
    const Assets& a = world.assets();
    uint32_t id = a.find(AssetKind::Font, "default");
    if (!id) {
        auto all = a.all(AssetKind::Font);
        if (!all.empty()) id = all.front();
    }
    const FontData* f = id ? a.data<FontData>(id) : nullptr;
    return f ? *f : FontData{};
}

void GlRenderer::onContextLost() {
    for (void*& f : m_fences) f = nullptr; // went with the context
    m_sceneFbo = m_sceneColor = m_sceneDepth = 0;
    m_sceneW = m_sceneH = 0;
    if (m_scene) m_scene->abandon();
    if (m_batch) m_batch->abandon();
    if (m_atlas) m_atlas->abandon();
    m_scene.reset();
    m_batch.reset();
    m_font.reset();
    m_atlas.reset();
}

bool GlRenderer::onContextRestored(std::string& error) {
    onContextLost(); // whatever is left belongs to the old context
    if (!init(error)) {
        onContextLost();
        return false;
    }
    // The glyphs lived in the old atlas: the next frame rasterises the font again.
    m_fontTried = false;
    return true;
}

void GlRenderer::fontOf(const World& world, std::string& path, float& atlasSize) {
    FontData f = fontOf(world);
    path = f.path;
    atlasSize = f.atlasSize;
}

void GlRenderer::setFont(const FontRaster& raster) {
    m_fontTried = true;
    // A missing font file was reported when the content was read; an unreadable one is new here.
    if (!m_font->load(raster, *m_atlas) && !raster.path.empty())
        logDiagf("font: cannot read %s: using the built-in font", raster.path.c_str());
}

void GlRenderer::loadFont(World& world) { setFont(FontAtlas::rasterize(fontOf(world))); }

void GlRenderer::finish() { glFinish(); }

void GlRenderer::setOwnTiming(bool on) {
    m_ownTiming = on;
    gl::setCallTiming(on);
}

Rect GlRenderer::overlayCloseRect(int width, int height) {
    float s = std::max(48.0f, float(std::min(width, height)) * 0.09f);
    return Rect{float(width) - s - s * 0.35f, s * 0.35f, s, s};
}

void GlRenderer::nineSlice(const Rect& r, int page, const glm::vec4& uv, float srcW, float srcH, float border,
                           float scale, const glm::vec4& color, const Rect& clip) {
    float b = std::min({border * scale, r.width * 0.5f, r.height * 0.5f});
    float bu = (uv.z - uv.x) * border / srcW, bv = (uv.w - uv.y) * border / srcH;
    float xs[4] = {r.x, r.x + b, r.x + r.width - b, r.x + r.width};
    float ys[4] = {r.y, r.y + b, r.y + r.height - b, r.y + r.height};
    float us[4] = {uv.x, uv.x + bu, uv.z - bu, uv.z};
    float vs[4] = {uv.y, uv.y + bv, uv.w - bv, uv.w};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            m_batch->quad(Rect{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]},
                          glm::vec4(us[i], vs[j], us[i + 1], vs[j + 1]), page, color, GuiMode::Image, clip);
}

void GlRenderer::drawList(World& world, const DrawList& list) {
    for (const DrawCommand& c : list.commands()) {
        switch (c.kind) {
        case DrawKind::Texture: {
            AtlasRegion r = c.texture ? m_atlas->texture(world, c.texture) : m_atlas->white();
            if (!r.valid()) r = m_atlas->white();
            if (r.slice > 0) {
                // Corners keep their size, shrinking only when the rectangle is smaller than the image.
                float k = std::min({1.0f, c.rect.width / float(r.width), c.rect.height / float(r.height)});
                nineSlice(c.rect, r.page, r.uv, float(r.width), float(r.height), float(r.slice), k, toVec(c.color),
                          c.clip);
            } else {
                m_batch->quad(c.rect, r.uv, r.page, toVec(c.color), GuiMode::Image, c.clip);
            }
            break;
        }
        case DrawKind::Box: {
            const AtlasRegion& r = m_atlas->box();
            nineSlice(c.rect, r.page, r.uv, float(r.width), float(r.height), float(r.slice), 1.0f, toVec(c.color),
                      c.clip);
            break;
        }
        case DrawKind::Label: {
            float size = c.fontSize > 0 ? c.fontSize : 18.0f;
            m_font->draw(*m_batch, *m_atlas, list.text(c), c.rect, size, toVec(c.color), c.alignment, c.clip,
                         hasTextOutline(c.color));
            break;
        }
        }
    }
}

void GlRenderer::drawAds(World& world, int width, int height) {
    auto* ads = dynamic_cast<SimulatedAds*>(world.service<AdsSdk>());
    if (!ads) return;
    const AtlasRegion& white = m_atlas->white();
    const AtlasRegion& box = m_atlas->box();
    char text[160];
    for (const SimulatedAds::Banner& b : ads->banners()) {
        if (!SimulatedAds::isVisible(b)) continue;
        Rect r = SimulatedAds::bannerRect(b.size, b.position, width, height);
        m_batch->quad(r, white.uv, white.page, glm::vec4(0.93f, 0.94f, 0.96f, 0.96f), GuiMode::Image, m_screen);
        nineSlice(r, box.page, box.uv, float(box.width), float(box.height), float(box.slice), 0.5f,
                  glm::vec4(0.3f, 0.35f, 0.45f, 0.5f), m_screen);
        float size = std::clamp(r.height * 0.32f, 10.0f, 22.0f);
        std::snprintf(text, sizeof text, "Ad - %s", sizeName(b.size));
        m_font->draw(*m_batch, *m_atlas, text, r, size, glm::vec4(0.15f, 0.18f, 0.25f, 1), TextAnchor::MiddleCenter,
                     m_screen, false);
    }
    const std::string& overlay = ads->overlay();
    if (overlay.empty()) return;
    m_batch->quad(m_screen, white.uv, white.page, glm::vec4(0.05f, 0.06f, 0.1f, 0.92f), GuiMode::Image, m_screen);
    Rect card{float(width) * 0.15f, float(height) * 0.18f, float(width) * 0.7f, float(height) * 0.64f};
    m_batch->quad(card, white.uv, white.page, glm::vec4(0.95f, 0.96f, 0.98f, 1), GuiMode::Image, m_screen);
    float big = std::max(18.0f, float(height) * 0.06f);
    std::snprintf(text, sizeof text, "Simulated %s ad", overlay.c_str());
    // On a narrow (upright) screen the lines shrink to fit the card.
    const float fit = card.width * 0.9f, wide = m_font->measure(text, big);
    if (wide > fit) big *= fit / wide;
    m_font->draw(*m_batch, *m_atlas, text, Rect{card.x, card.y, card.width, card.height * 0.6f}, big,
                 glm::vec4(0.15f, 0.2f, 0.35f, 1), TextAnchor::MiddleCenter, m_screen, false);
    m_font->draw(*m_batch, *m_atlas, "Tap the X to close",
                 Rect{card.x, card.y + card.height * 0.5f, card.width, card.height * 0.4f}, big * 0.55f,
                 glm::vec4(0.35f, 0.4f, 0.5f, 1), TextAnchor::MiddleCenter, m_screen, false);
    Rect close = overlayCloseRect(width, height);
    m_batch->quad(close, white.uv, white.page, glm::vec4(0.9f, 0.25f, 0.25f, 1), GuiMode::Image, m_screen);
    m_font->draw(*m_batch, *m_atlas, "X", close, close.height * 0.6f, glm::vec4(1, 1, 1, 1), TextAnchor::MiddleCenter,
                 m_screen, false);
}

void GlRenderer::drawDebug(World& world, int, int height) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "frame %.2f ms\ndraw calls %d   triangles %d\nbatches %d   instances %d   culled %d\n"
                  "instance upload %lld B\nentities %zu\nseed %llu",
                  double(m_frameMs), m_prev.drawCalls, m_prev.triangles, m_prev.batches, m_prev.instances,
                  m_prev.culled, (long long)m_prev.instanceBytesUploaded, world.liveEntityCount(),
                  (unsigned long long)world.random().seed());
    float size = std::max(13.0f, float(height) * 0.022f);
    float w = m_font->measure(text, size) + 20, h = m_font->lineHeight(size) * 6 + 16;
    const AtlasRegion& white = m_atlas->white();
    Rect r{8, float(height) - h - 8, w, h};
    m_batch->quad(r, white.uv, white.page, glm::vec4(0, 0, 0, 0.6f), GuiMode::Image, m_screen);
    m_font->draw(*m_batch, *m_atlas, text, Rect{r.x + 10, r.y + 8, w - 20, h - 16}, size,
                 glm::vec4(0.7f, 1.0f, 0.7f, 1), TextAnchor::UpperLeft, m_screen, false);
}

void GlRenderer::render(World& world, int width, int height) {
    if (!m_scene) return; // no context
    using Clock = std::chrono::steady_clock;
    const bool timed = m_ownTiming && gl::callTiming();
    const Clock::time_point start = timed ? Clock::now() : Clock::time_point{};
    const gl::CallTotals glBefore = timed ? gl::callTotals() : gl::CallTotals{};
    // At most kFramesInFlight frames queued: without vsync (offscreen, some desktops) a
    // software rasteriser would otherwise queue frames, and their memory, without bound.
    void*& fence = m_fences[m_fenceSlot];
    m_fenceWaitMs = 0;
    if (fence) {
        const Clock::time_point t0 = Clock::now();
        glClientWaitSync(static_cast<GLsync>(fence), GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
        glDeleteSync(static_cast<GLsync>(fence));
        fence = nullptr;
        m_fenceWaitMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    // Parts timed for a benchmark: each is finished before the clock is read.
    Clock::time_point partStart{};
    double partCpu = 0;
    auto partDone = [&](double PartTimes::*wall, double PartTimes::*cpu) {
        if (!m_parts) return;
        glFinish();
        Clock::time_point now = Clock::now();
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        double c = double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
        if (wall) {
            m_parts->*wall = std::chrono::duration<double, std::milli>(now - partStart).count();
            m_parts->*cpu = c - partCpu;
        }
        partStart = now;
        partCpu = c;
    };
    if (m_parts) *m_parts = PartTimes{};
    partDone(nullptr, nullptr);
    RenderStats s;
    s.frameMs = m_frameMs;
    m_stats = s;
    m_screen = Rect{0, 0, float(width), float(height)};
    if (!m_fontTried) loadFont(world);
    int sw = width, sh = height;
    sceneSize(width, height, sw, sh);
    bool scaled = (sw != width || sh != height) && sceneTarget(sw, sh);
    if (scaled) {
        glBindFramebuffer(GL_FRAMEBUFFER, m_sceneFbo);
    } else {
        sw = width;
        sh = height;
    }
    glViewport(0, 0, sw, sh);
    Color clear = Camera{}.clearColor;
    if (Camera* cam = findMainCamera(world)) clear = cam->clearColor;
    glClearColor(clear.r, clear.g, clear.b, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    m_scene->render(world, sw, sh, m_stats);
    partDone(&PartTimes::sceneMs, &PartTimes::sceneCpuMs);
    if (scaled) {
        // Scaled up to the screen; the GUI then goes on top at the screen's resolution. A whole
        // number of screen pixels per scene pixel (3200 x 1440 from 1600 x 720) repeats each
        // pixel, which is exact and a quarter cheaper for a software rasteriser than filtering;
        // any other ratio filters, so no row or column of pixels is drawn wider than the rest.
        const bool whole = width % sw == 0 && height % sh == 0 && width / sw == height / sh;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_sceneFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, sw, sh, 0, 0, width, height, GL_COLOR_BUFFER_BIT, whole ? GL_NEAREST : GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        m_stats.drawCalls++;
        partDone(&PartTimes::upscaleMs, &PartTimes::upscaleCpuMs);
    }

    m_batch->begin(width, height);
    if (auto* gui = world.service<GuiSystem>()) {
        drawList(world, gui->elementList());
        drawList(world, gui->immediateList());
    }
    drawAds(world, width, height);
    // The overlay shows the previous frame's complete figures (this frame's GUI is not drawn yet).
    if (m_debug) drawDebug(world, width, height);
    int guiCalls = m_batch->draw(*m_atlas);
    partDone(&PartTimes::guiMs, &PartTimes::guiCpuMs);
    m_stats.drawCalls += guiCalls;
    m_stats.triangles += int(m_batch->quadCount() * 2);
    fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    m_fenceSlot = (m_fenceSlot + 1) % kFramesInFlight;
    if (timed) {
        // The frame's time less what the driver took, less the stopwatches' own share.
        const gl::CallTotals glAfter = gl::callTotals();
        const int64_t calls = glAfter.calls - glBefore.calls;
        const double wallNs =
            double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
        const double ownNs =
            wallNs - double(glAfter.nanoseconds - glBefore.nanoseconds) - double(calls) * gl::callTimingOverheadNs();
        m_stats.ownMs = float(std::max(0.0, ownNs) * 1e-6);
        m_stats.glCalls = int(calls);
    }
    m_prev = m_stats;
}

} // namespace engine
