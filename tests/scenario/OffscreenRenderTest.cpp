// The window backend on SDL's offscreen driver: a real frame is rendered and saved, and it shows
// a scene (sky, geometry, GUI), not an empty clear colour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "support/RunExe.h"

using lrtest::noGraphics;
using lrtest::runExe;
using lrtest::tempPath;

TEST(OffscreenRender, MenuFrameIsSavedAndShowsAScene) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string png = tempPath("menu.png");
    auto r = runExe("--size 640x360 --frames 4 --dt 0.0166667 --screenshot 3:" + png + " --settings " +
                    tempPath("settings.txt"));
    if (noGraphics(r)) GTEST_SKIP() << "no GLES context here: " << r.err;
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(std::filesystem::exists(png)) << r.err;

    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(png.c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    // A blank or clear-only frame has a handful of colours; a drawn scene with text has many.
    std::set<uint32_t> colours;
    double sum = 0, sum2 = 0;
    for (int i = 0; i < w * h; ++i) {
        const unsigned char* p = px + size_t(i) * 4;
        colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        double lum = 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
        sum += lum;
        sum2 += lum * lum;
    }
    double mean = sum / (w * h), var = sum2 / (w * h) - mean * mean;
    stbi_image_free(px);
    EXPECT_GT(colours.size(), 500u);
    EXPECT_GT(var, 100.0) << "the frame is nearly uniform";
}

// Sound through SDL's disk driver: the game's own mixer writes what a speaker would play. A run in
// fixed steps (the same frames on any machine) that reaches the street plays music and one-shots:
// the output is not silent, both channels carry the same mono mix, no sample jumps from one rail
// to the other (a mixer that let its sum wrap around would), and loud moments stay under full
// scale (the limiter, not clipping).
TEST(OffscreenRender, RunPlaysMixedSoundThroughTheDevice) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string raw = tempPath("audio.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    auto r = runExe("--size 320x180 --scene gameplay --level 1 --frames 700 --dt 0.016666667 --settings " +
                    tempPath("settings.txt"));
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_DISKAUDIOFILE");
    if (noGraphics(r)) GTEST_SKIP() << "no GLES context here: " << r.err;
    ASSERT_EQ(r.code, 0) << r.err;
    if (r.err.find("runs muted") != std::string::npos) GTEST_SKIP() << "no disk audio driver: " << r.err;
    std::string bytes = lrtest::slurp(raw);
    ASSERT_GT(bytes.size(), 44100u) << "less than a quarter second of sound was written";
    const auto* s = reinterpret_cast<const int16_t*>(bytes.data());
    size_t frames = bytes.size() / 4, loud = 0, wraps = 0, railed = 0;
    for (size_t i = 0; i < frames; ++i) {
        ASSERT_EQ(s[2 * i], s[2 * i + 1]) << "left and right differ at frame " << i;
        if (s[2 * i] != 0) ++loud;
        if (i > 0 && std::abs(int(s[2 * i]) - int(s[2 * i - 2])) > 50000) ++wraps;
        if (std::abs(int(s[2 * i])) > 32001) ++railed;
    }
    EXPECT_GT(loud, frames / 20) << "the run was (nearly) silent";
    EXPECT_EQ(wraps, 0u) << "the mix wrapped around";
    EXPECT_EQ(railed, 0u) << "samples above the limiter's ceiling: the mix clips";
}
