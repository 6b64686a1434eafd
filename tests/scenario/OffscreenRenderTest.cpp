// The window backend on SDL's offscreen driver: a real frame is rendered and saved, and it shows
// a scene (sky, geometry, GUI), not an empty clear colour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>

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

// The frame stats time the renderer's own code by routing every GL call through a stopwatch: the
// frames must come out exactly as without it, and the figure must be a part of the frame's render.
TEST(OffscreenRender, TimedGlCallsDrawTheSameFramesAndReportTheRenderersOwnTime) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto shot = [](bool timed) {
        std::string png = tempPath(timed ? "timed.png" : "plain.png");
        if (timed) setenv("LANERUNNER_FRAME_STATS", "60", 1);
        auto r = runExe("--size 320x180 --seed 1 --scene gameplay --level 1 --frames 240 --dt 0.016666668 "
                        "--screenshot 230:" +
                        png + " --settings " + tempPath("settings.txt"));
        unsetenv("LANERUNNER_FRAME_STATS");
        return std::make_pair(r, png);
    };
    auto [plain, plainPng] = shot(false);
    if (noGraphics(plain)) GTEST_SKIP() << "no GLES context here: " << plain.err;
    ASSERT_EQ(plain.code, 0) << plain.err;
    auto [timed, timedPng] = shot(true);
    ASSERT_EQ(timed.code, 0) << timed.err;
    EXPECT_EQ(lrtest::slurp(plainPng), lrtest::slurp(timedPng)) << "GL call timing changed the frame";

    double render = -1, own = -1;
    size_t at = timed.err.find("render+present ");
    size_t ownAt = timed.err.find("renderer's own code ");
    ASSERT_NE(at, std::string::npos) << timed.err;
    ASSERT_NE(ownAt, std::string::npos) << timed.err;
    render = std::atof(timed.err.c_str() + at + std::strlen("render+present "));
    own = std::atof(timed.err.c_str() + ownAt + std::strlen("renderer's own code "));
    EXPECT_GT(own, 0.0) << timed.err;
    EXPECT_LT(own, render) << timed.err;
    EXPECT_EQ(plain.err.find("frame stats"), std::string::npos);
}
