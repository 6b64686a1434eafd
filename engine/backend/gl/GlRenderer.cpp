/*
 * Draws a frame through GL: the 3D scene first, either straight to the screen or into an offscreen
 * target that is then blitted up, and after it the GUI lists and the overlay, which drawList turns
 * into quads gathered in one batch. init builds the scene renderer, batch, atlas and font, and
 * render returns at once while there is no scene renderer. onContextLost drops all of them without
 * GL calls; onContextRestored runs init again and reloads a known font. A ring of fences, one slot
 * per frame, keeps the CPU from running too far ahead.
 */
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
#include "engine/backend/gl/Screenshot.h"
#include "engine/core/Log.h"
#include "engine/core/Workers.h"
#include "engine/gui/DrawList.h"
#include "engine/gui/TextStyle.h"
#include "engine/render/FontData.h"
#include "engine/render/RenderFrame.h"

namespace engine {

namespace {

glm::vec4 toVec(const Color& c) { return {c.r, c.g, c.b, c.a}; }

} // namespace

GlRenderer::GlRenderer() = default;
// A context must be current here, unless onContextLost ran first: it leaves null fences, zero
// names and empty pointers, so nothing is left to delete through GL.
GlRenderer::~GlRenderer() {
    if (m_fontJob.valid()) m_fontJob.wait(); // the worker reads the font file
    for (void* f : m_fences)
        if (f) glDeleteSync(static_cast<GLsync>(f));
    dropSceneTarget();
}

// Names and size go back to zero after the deletes, so a second call does nothing and the next
// sceneTarget call builds afresh.
void GlRenderer::dropSceneTarget() {
    if (m_sceneFbo) glDeleteFramebuffers(1, &m_sceneFbo);
    if (m_sceneColor) glDeleteRenderbuffers(1, &m_sceneColor);
    if (m_sceneDepth) glDeleteRenderbuffers(1, &m_sceneDepth);
    m_sceneFbo = m_sceneColor = m_sceneDepth = 0;
    m_sceneW = m_sceneH = 0;
}

bool GlRenderer::sceneTarget(int width, int height) {
    // The target is kept from frame to frame and rebuilt only when the scene size changes.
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
    // Back to the screen's framebuffer whether or not the target is complete, because render draws
    // straight to the screen when this returns false.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        dropSceneTarget();
        return false;
    }
    // The size is recorded only for a complete target, as the test at the top relies on it.
    m_sceneW = width;
    m_sceneH = height;
    return true;
}

// The order matters at the end: setFont loads into m_font and m_atlas, so both must exist before
// the font job is taken. On failure the objects made so far stay in place; onContextRestored
// clears them itself.
bool GlRenderer::init(std::string& error) {
    m_scene = std::make_unique<SceneRenderer>();
    if (!m_scene->init(error)) return false;
    m_batch = std::make_unique<GuiBatch>();
    if (!m_batch->init(error)) return false;
    m_atlas = std::make_unique<GuiAtlas>();
    m_font = std::make_unique<FontAtlas>();
    // get() blocks until the worker is done and leaves the future invalid, so a later init on a
    // new context does not take the same job twice.
    if (m_fontJob.valid()) setFont(m_fontJob.get());
    return true;
}

void GlRenderer::prepareFont(const FontData& font) {
    m_fontData = font;
    m_fontKnown = true;
    // The lambda holds its own copy of the font description, so the worker depends neither on the
    // caller's object nor on m_fontData.
    m_fontJob = runOnWorker([font] { return FontAtlas::rasterize(font); });
}

void GlRenderer::onContextLost() {
    for (void*& f : m_fences) f = nullptr; // went with the context
    m_sceneFbo = m_sceneColor = m_sceneDepth = 0;
    m_sceneW = m_sceneH = 0;
    // abandon comes before reset because destructors delete what they still name: the atlas, for
    // one, would call glDeleteTextures on names that went with the old context.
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
        // Clears what a half-finished init built, so m_scene is null again and render keeps
        // returning early.
        onContextLost();
        return false;
    }
    // The glyphs lived in the old atlas: the font is rasterised again now (text is measured
    // before the next frame is drawn), or by the next frame when none was loaded yet.
    if (m_fontKnown)
        setFont(FontAtlas::rasterize(m_fontData));
    else
        m_fontTried = false;
    return true;
}

void GlRenderer::setFont(const FontRaster& raster) {
    // Set even when loading fails, so render does not try the font again on every frame.
    m_fontTried = true;
    // A missing font file was reported when the content was read; an unreadable one is new here.
    if (!m_font->load(raster, *m_atlas) && !raster.path.empty())
        logDiagf("font: cannot read %s: using the built-in font", raster.path.c_str());
}

void GlRenderer::loadFont(const FrameAssets& assets) {
    m_fontData = assets.font();
    m_fontKnown = true;
    setFont(FontAtlas::rasterize(m_fontData));
}

// Without a font, before init or after a lost context, text measures 0 wide, while lineHeight
// falls back to the font size itself.
float GlRenderer::textWidth(std::string_view text, float size) const { return m_font ? m_font->measure(text, size) : 0; }

float GlRenderer::lineHeight(float size) const { return m_font ? m_font->lineHeight(size) : size; }

bool GlRenderer::saveScreenshot(const std::string& file, int width, int height, std::string& error) {
    // The engine:: prefix picks the free function; the bare name would find this method and call
    // itself without end.
    return engine::saveScreenshot(file, width, height, error);
}

void GlRenderer::finish() { glFinish(); }

void GlRenderer::setOwnTiming(bool on) {
    // render measures only when both this flag and the shared gl::callTiming() are on.
    m_ownTiming = on;
    gl::setCallTiming(on);
}

void GlRenderer::nineSlice(const Rect& r, int page, const glm::vec4& uv, float srcW, float srcH, float border,
                           float scale, const glm::vec4& color, const Rect& clip) {
    // Half the width and height cap the drawn border so opposite corners never overlap. A border
    // of 16 at scale 1 in a rectangle 20 wide and 100 high gives b = 10, and the middle column is
    // 0 wide.
    float b = std::min({border * scale, r.width * 0.5f, r.height * 0.5f});
    // The uv border comes from the source size alone, so a shrunken corner still shows the whole
    // corner of the image. For a 64-pixel image with a border of 16 it is a quarter of the uv
    // span.
    float bu = (uv.z - uv.x) * border / srcW, bv = (uv.w - uv.y) * border / srcH;
    float xs[4] = {r.x, r.x + b, r.x + r.width - b, r.x + r.width};
    float ys[4] = {r.y, r.y + b, r.y + r.height - b, r.y + r.height};
    float us[4] = {uv.x, uv.x + bu, uv.z - bu, uv.z};
    float vs[4] = {uv.y, uv.y + bv, uv.w - bv, uv.w};
    // Four edges on each axis bound three columns and three rows: the corners keep their
    // proportions, the edge strips stretch along one axis and the centre along both.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            m_batch->quad(Rect{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]},
                          glm::vec4(us[i], vs[j], us[i + 1], vs[j + 1]), page, color, GuiMode::Image, clip);
}

void GlRenderer::drawList(const FrameAssets& assets, const DrawList& list) {
    for (const DrawCommand& c : list.commands()) {
        switch (c.kind) {
        case DrawKind::Texture: {
            AtlasRegion r = c.texture ? m_atlas->texture(assets, c.texture) : m_atlas->white();
            // A texture that cannot be found becomes a plain rectangle in the command's colour.
            // The white patch has slice 0, so it takes the single-quad path below.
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
            nineSlice(c.rect, r.page, r.uv, float(r.width), float(r.height), float(r.slice), c.borderScale,
                      toVec(c.color), c.clip);
            break;
        }
        case DrawKind::Label: {
            // A size of zero or less means the default of 18.
            float size = c.fontSize > 0 ? c.fontSize : 18.0f;
            m_font->draw(*m_batch, *m_atlas, list.text(c), c.rect, size, toVec(c.color), c.alignment, c.clip,
                         !c.noOutline && hasTextOutline(c.color));
            break;
        }
        }
    }
}

void GlRenderer::render(const RenderFrame& frame) {
    if (!m_scene) return; // no context
    using Clock = std::chrono::steady_clock;
    const bool timed = m_ownTiming && gl::callTiming();
    const Clock::time_point start = timed ? Clock::now() : Clock::time_point{};
    const gl::CallTotals glBefore = timed ? gl::callTotals() : gl::CallTotals{};
    // At most kFramesInFlight frames queued: without vsync (offscreen, some desktops) a
    // software rasteriser would otherwise queue frames, and their memory, without bound.
    void*& fence = m_fences[m_fenceSlot];
    double fenceWaitMs = 0;
    // The slot about to be reused holds the fence of the frame kFramesInFlight back: with 2 slots,
    // the third frame waits for the first. The flush bit makes sure the fence has reached the GPU,
    // and the wait gives up after one second (the timeout is in nanoseconds).
    if (fence) {
        const Clock::time_point t0 = Clock::now();
        glClientWaitSync(static_cast<GLsync>(fence), GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
        glDeleteSync(static_cast<GLsync>(fence));
        fence = nullptr;
        fenceWaitMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    // Parts timed for a benchmark: each is finished before the clock is read.
    Clock::time_point partStart{};
    double partCpu = 0;
    // Closes one part and starts the next: the wall and CPU time since the last call go into the
    // given fields. Null fields only restart the clocks. Without m_parts it returns before
    // glFinish, so normal frames are not stalled.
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
    // Finishes work still queued from earlier, so that it is not charged to the scene. The fence
    // wait above is already over and is not counted either.
    partDone(nullptr, nullptr);
    RenderStats s;
    s.fenceWaitMs = fenceWaitMs;
    // Counters restart here, before the scene renderer is handed m_stats; the blit and the GUI add
    // to them afterwards.
    m_stats = s;
    const int width = frame.width, height = frame.height;
    if (!m_fontTried) loadFont(frame.assets);
    int sw = width, sh = height;
    sceneSize(width, height, sw, sh);
    // sceneTarget is asked only when the sizes differ. If it refuses, sw and sh go back to the
    // screen's size below, and the viewport covers the whole screen.
    bool scaled = (sw != width || sh != height) && sceneTarget(sw, sh);
    if (scaled) {
        glBindFramebuffer(GL_FRAMEBUFFER, m_sceneFbo);
    } else {
        sw = width;
        sh = height;
    }
    glViewport(0, 0, sw, sh);
    const Color& clear = frame.clearColor;
    glClearColor(clear.r, clear.g, clear.b, 1);
    // glClear obeys the depth mask, so with writes left off by earlier drawing the depth buffer
    // would keep its old values.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (frame.scene) m_scene->render(*frame.scene, frame.assets, m_stats);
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
        // Binds both the read and the draw side to the screen again; otherwise later reads would
        // still come from the scene target.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        m_stats.drawCalls++;
        partDone(&PartTimes::upscaleMs, &PartTimes::upscaleCpuMs);
    }

    // Lists are added in the frame's order with the overlay last, which puts it on top. Null lists
    // are skipped.
    m_batch->begin(width, height);
    for (const DrawList* list : frame.gui)
        if (list) drawList(frame.assets, *list);
    if (frame.overlay) drawList(frame.assets, *frame.overlay);
    int guiCalls = m_batch->draw(*m_atlas);
    partDone(&PartTimes::guiMs, &PartTimes::guiCpuMs);
    m_stats.drawCalls += guiCalls;
    m_stats.triangles += int(m_batch->quadCount() * 2);
    // Marks the end of this frame's commands. The fence goes into the slot emptied above, then the
    // ring moves on to the oldest one.
    fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    m_fenceSlot = (m_fenceSlot + 1) % kFramesInFlight;
    if (timed) {
        // The frame's time less what the driver took, less the stopwatches' own share.
        const gl::CallTotals glAfter = gl::callTotals();
        // The totals run on from frame to frame, so this frame's share is the difference of two
        // readings.
        const int64_t calls = glAfter.calls - glBefore.calls;
        const double wallNs =
            double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
        // With 5 ms of wall time, 3 ms in the driver and 1000 calls at 100 ns of overhead each,
        // 1.9 ms remain. The overhead is an estimate, so the result is kept from going below zero.
        const double ownNs =
            wallNs - double(glAfter.nanoseconds - glBefore.nanoseconds) - double(calls) * gl::callTimingOverheadNs();
        m_stats.ownMs = float(std::max(0.0, ownNs) * 1e-6);
        m_stats.glCalls = int(calls);
    }
}

} // namespace engine
