// Sound synthesis: each effect has its length, starts and ends at silence (no click), peaks at
// its volume and is reproducible; the music loop joins its end to its start.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/content/procedural/Synth.h"

using engine::SoundRecipe;

namespace {

SoundRecipe recipe(const char* kind, std::vector<float> freqs, float duration, float volume = 0.8f) {
    SoundRecipe r;
    r.kind = kind;
    r.frequencies = std::move(freqs);
    r.duration = duration;
    r.volume = volume;
    return r;
}

int peak(const std::vector<int16_t>& s) {
    int p = 0;
    for (int16_t v : s) p = std::max(p, std::abs(int(v)));
    return p;
}

} // namespace

TEST(Synth, EffectsHaveTheirLengthAndNeverClick) {
    struct Case {
        const char* name;
        SoundRecipe r;
    };
    Case cases[] = {
        {"GetCoin", recipe("blip", {1320, 1760}, 0.12f)},
        {"HitOBJ", recipe("noise", {90}, 0.3f)},
        {"GetItem", recipe("arpeggio", {660, 880, 1100, 1320}, 0.45f)},
        {"Jump", recipe("chirp", {300, 700}, 0.18f)},
        {"Step", recipe("click", {}, 0.06f, 0.5f)},
        {"Roll", recipe("swish", {500, 2200}, 0.3f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::SoundData d = engine::synthesize(c.r);
        EXPECT_EQ(d.sampleRate, 44100);
        EXPECT_NEAR(double(d.samples.size()), c.r.duration * 44100.0, 1.0);
        EXPECT_NEAR(peak(d.samples), c.r.volume * 32767, 2);
        // The first and last samples sit near silence: starting or stopping mid-wave clicks.
        EXPECT_LT(std::abs(int(d.samples.front())), 400);
        EXPECT_LT(std::abs(int(d.samples.back())), 400);
        EXPECT_EQ(engine::synthesize(c.r).samples, d.samples) << "not reproducible";
    }
}

TEST(Synth, MusicLoopJoinsSeamlessly) {
    SoundRecipe r = recipe("music", {}, 16.0f, 0.7f);
    r.loop = true;
    engine::SoundData d = engine::synthesize(r);
    ASSERT_EQ(d.samples.size(), size_t(16 * 44100));
    EXPECT_TRUE(d.loop);
    // Across the loop point the wave moves no more than it does between neighbours elsewhere.
    int maxStep = 0;
    for (size_t i = 1; i < d.samples.size(); ++i)
        maxStep = std::max(maxStep, std::abs(d.samples[i] - d.samples[i - 1]));
    int seam = std::abs(d.samples.front() - d.samples.back());
    EXPECT_LE(seam, maxStep);
    EXPECT_GT(peak(d.samples), 20000) << "the loop is nearly silent";
}
