// The GL renderer draws a frame of plain data built by hand (no world): a lit box over the sky
// gradient, the GUI's box, flat quads and labels, and an overlay on top, on SDL's offscreen
// driver. The picture is held against a reference image (tests/fixtures/render/frame.png;
// LR_UPDATE_REFERENCE=1 writes it anew). Skipped where no GLES context can be made.
#include <gtest/gtest.h>

#if defined(LR_HAVE_SDL)
#include <cstdlib>
#include <memory>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <stb/stb_image.h>

#include "engine/backend/gl/GlRenderer.h"
#include "engine/backend/sdl/SdlWindow.h"
#include "engine/content/procedural/MeshGen.h"
#include "engine/core/Assets.h"
#include "engine/gui/DrawList.h"
#include "engine/render/FrameDescription.h"
#include "engine/render/MaterialData.h"
#include "engine/render/MeshData.h"
#include "engine/render/RenderFrame.h"
#include "support/RunExe.h"

namespace {

using namespace engine;

constexpr int kWidth = 320, kHeight = 180;

struct Image {
    int w = 0, h = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> px{nullptr, stbi_image_free};
    bool load(const std::string& path) {
        int n = 0;
        px.reset(stbi_load(path.c_str(), &w, &h, &n, 4));
        return px != nullptr;
    }
};

/// Pixels of `a` and `b` whose channels differ by more than a small tolerance (a driver's own
/// rounding of the same frame), or -1 when the sizes differ.
long differingPixels(const Image& a, const Image& b) {
    if (a.w != b.w || a.h != b.h) return -1;
    long n = 0;
    for (size_t i = 0; i < size_t(a.w) * size_t(a.h); ++i)
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(a.px.get()[i * 4 + c]) - int(b.px.get()[i * 4 + c])) > 6) {
                ++n;
                break;
            }
    return n;
}

/// The hand-built frame: its storage, and the RenderFrame pointing into it.
struct HandFrame {
    Assets assets;
    FrameDescription scene;
    DrawList gui, overlay;
    RenderFrame frame;

    HandFrame() {
        uint32_t box = assets.add(AssetKind::Mesh, "box",
                                  std::make_shared<MeshData>(meshgen::box(glm::vec3(1), glm::vec3(0),
                                                                          glm::vec4(0.9f, 0.4f, 0.2f, 1),
                                                                          glm::vec4(1, 0.8f, 0.3f, 1))));
        MaterialData mat;
        mat.color = Color{1, 1, 1, 1};
        uint32_t material = assets.add(AssetKind::Material, "plain", std::make_shared<MaterialData>(mat));

        scene.hasCamera = true;
        scene.eye = glm::vec3(0, 1.5f, -4);
        glm::mat4 view = glm::lookAtLH(scene.eye, glm::vec3(0), glm::vec3(0, 1, 0));
        glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(50.0f), float(kWidth) / kHeight, 0.3f, 100.0f);
        scene.viewProj = proj * view;
        scene.skyTop = Color{0.2f, 0.4f, 0.8f, 1};
        scene.skyBottom = Color{0.8f, 0.9f, 1.0f, 1};
        scene.lightDir = glm::normalize(glm::vec3(-0.4f, 0.85f, -0.35f));
        scene.lightColor = glm::vec3(1.0f, 0.96f, 0.88f);
        scene.ambient = glm::vec3(0.45f, 0.48f, 0.55f);
        FrameBatch& b = scene.batches.emplace_back();
        b.mesh = box;
        b.material = material;
        for (float x : {-1.2f, 1.2f}) {
            glm::mat4 m = glm::rotate(glm::translate(glm::mat4(1), glm::vec3(x, 0, 0)), glm::radians(30.0f * x),
                                      glm::vec3(0, 1, 0));
            FrameInstance inst;
            inst.row0 = glm::vec4(m[0][0], m[1][0], m[2][0], m[3][0]);
            inst.row1 = glm::vec4(m[0][1], m[1][1], m[2][1], m[3][1]);
            inst.row2 = glm::vec4(m[0][2], m[1][2], m[2][2], m[3][2]);
            inst.tint = glm::vec4(1);
            b.instances.push_back(inst);
        }
        scene.order.push_back(0);

        const Rect screen{0, 0, float(kWidth), float(kHeight)};
        DrawCommand panel;
        panel.kind = DrawKind::Box;
        panel.rect = Rect{10, 10, 140, 50};
        panel.clip = screen;
        gui.add(panel);
        DrawCommand label;
        label.kind = DrawKind::Label;
        label.rect = panel.rect;
        label.clip = screen;
        label.fontSize = 16;
        gui.add(label, "Score 42"); // light text: outlined
        DrawCommand bar;
        bar.kind = DrawKind::Texture; // no texture: a flat colour
        bar.rect = Rect{10, 150, 200, 12};
        bar.clip = Rect{10, 150, 120, 12}; // clipped to its first 120 pixels
        bar.color = Color{0.2f, 0.9f, 0.3f, 1};
        gui.add(bar);

        DrawCommand shade = bar;
        shade.rect = Rect{200, 100, 110, 70};
        shade.clip = screen;
        shade.color = Color{0.05f, 0.05f, 0.1f, 0.8f};
        overlay.add(shade);
        DrawCommand note = label;
        note.rect = shade.rect;
        note.fontSize = 14;
        note.color = Color{1, 1, 0.6f, 1};
        note.noOutline = true;
        overlay.add(note, "on top");

        frame.width = kWidth;
        frame.height = kHeight;
        frame.clearColor = Color{0.1f, 0.1f, 0.1f, 1};
        frame.scene = &scene;
        frame.gui[0] = &gui;
        frame.overlay = &overlay;
        frame.assets = FrameAssets(&assets);
    }
};

} // namespace

TEST(OffscreenRender, HandBuiltRenderFrameMatchesTheReferenceImage) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SdlWindow window;
    WindowConfig config;
    config.width = kWidth;
    config.height = kHeight;
    config.vsync = false;
    std::string error;
    if (!window.open(config, error)) GTEST_SKIP() << "no GLES context here: " << error;
    ASSERT_EQ(window.drawableSize(), glm::ivec2(kWidth, kHeight));
    GlRenderer renderer;
    ASSERT_TRUE(renderer.init(error)) << error;

    HandFrame hand;
    renderer.render(hand.frame);
    EXPECT_EQ(renderer.stats().instances, 2);
    EXPECT_EQ(renderer.stats().batches, 1);
    const std::string reference = std::string(LR_TEST_DIR) + "/fixtures/render/frame.png";
    const char* update = std::getenv("LR_UPDATE_REFERENCE");
    const std::string out = update && *update ? reference : lrtest::tempPath("frame.png");
    ASSERT_TRUE(renderer.saveScreenshot(out, kWidth, kHeight, error)) << error;

    Image got, want;
    ASSERT_TRUE(got.load(out));
    ASSERT_TRUE(want.load(reference)) << reference << " is missing (LR_UPDATE_REFERENCE=1 writes it)";
    EXPECT_EQ(differingPixels(got, want), 0) << "the frame differs from " << reference << " (saved as " << out << ")";

    // The same frame without its overlay is another picture, and the comparison sees it.
    hand.frame.overlay = nullptr;
    renderer.render(hand.frame);
    std::string bare = lrtest::tempPath("bare.png");
    ASSERT_TRUE(renderer.saveScreenshot(bare, kWidth, kHeight, error)) << error;
    Image without;
    ASSERT_TRUE(without.load(bare));
    EXPECT_GT(differingPixels(without, want), 1000);
}

#endif
