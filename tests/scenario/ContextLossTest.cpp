// A lost GL context survived: the window backend destroys its context in the middle of a run and
// makes a new one, and the renderer rebuilds every shader, buffer, texture, the GUI atlas and the
// font. The frame drawn afterwards matches the same frame of a run that kept its context.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <stb/stb_image.h>

#include "support/RunExe.h"

using lrtest::noGraphics;
using lrtest::runExe;
using lrtest::tempPath;

namespace {

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
};

Image load(const std::string& path) {
    Image img;
    int n = 0;
    unsigned char* p = stbi_load(path.c_str(), &img.w, &img.h, &n, 4);
    if (p) img.px.assign(p, p + size_t(img.w) * size_t(img.h) * 4);
    stbi_image_free(p);
    return img;
}

/// A level-1 run with fixed steps and the same seed, screenshotted at a frame after the loss.
lrtest::ExeResult run(const std::string& png, const char* lossAtFrame) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (lossAtFrame) setenv("LANERUNNER_CONTEXT_LOSS", lossAtFrame, 1);
    std::string settings = tempPath(std::string("ctx_settings_") + (lossAtFrame ? "lost" : "kept") + ".txt");
    std::filesystem::remove(settings);
    auto r = runExe("--size 480x270 --seed 1 --dt 0.016666668 --level 1 --frames 361 --screenshot 360:" + png +
                    " --settings " + settings);
    unsetenv("LANERUNNER_CONTEXT_LOSS");
    return r;
}

} // namespace

TEST(ContextLoss, TheFrameAfterANewContextMatchesARunThatKeptItsContext) {
    std::string kept = tempPath("ctx_kept.png"), lost = tempPath("ctx_lost.png");
    auto a = run(kept, nullptr);
    if (noGraphics(a)) GTEST_SKIP() << "no GLES context here: " << a.err;
    ASSERT_EQ(a.code, 0) << a.err;
    // Lost while the street is already drawn, its textures uploaded and their pixels freed.
    auto b = run(lost, "300");
    ASSERT_EQ(b.code, 0) << b.err;
    Image x = load(kept), y = load(lost);
    ASSERT_EQ(x.w, 480);
    ASSERT_EQ(y.w, x.w);
    ASSERT_EQ(y.h, x.h);
    size_t differ = 0, blankAfter = 0;
    for (size_t i = 0; i < x.px.size(); i += 4) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(x.px[i + size_t(c)]) - int(y.px[i + size_t(c)])));
        if (d > 8) ++differ;
        if (y.px[i] == y.px[0] && y.px[i + 1] == y.px[1] && y.px[i + 2] == y.px[2]) ++blankAfter;
    }
    size_t pixels = x.px.size() / 4;
    EXPECT_LT(blankAfter, pixels / 2) << "the frame after the new context is mostly one colour";
    EXPECT_LE(differ, pixels / 1000) << differ << " of " << pixels << " pixels differ";
}
