// The portable number text path must give exactly what the standard library's to_chars and
// from_chars give, or traces written by a build without them would differ from the desktop's.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "engine/core/NumberText.h"
#include "engine/core/Random.h"

using namespace engine;

namespace {
// Runs the portable formatter and parser beside std::to_chars and std::from_chars, which serve as
// the reference. Floats must give the same text, first for a chosen list, then for seeded random
// bit patterns. Strings must be accepted or refused alike, and accepted ones must give the same
// number.
std::string standardText(float f) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, r.ptr);
}
std::string portableText(float f) {
    char buf[32];
    size_t n = detail::formatShortestPortable(f, buf);
    // The text must end in a zero that the returned length does not count.
    EXPECT_EQ(n, std::strlen(buf));
    return std::string(buf, n);
}
} // namespace

TEST(NumberText, PortableFormatMatchesToCharsOnChosenValues) {
    // clang-format off
    const float cases[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.1f, 0.2f, 0.3f, 1.0f / 3.0f, 2.0f / 3.0f, 1.8f, -1.8f,
                           1e-5f, 1e-4f, 1e-3f, 123456.0f, 1234567.0f, 12345678.0f, 1e7f, 1e8f, 1e10f, 1e15f,
                           1e16f, 1e20f, 3e38f, std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::epsilon(), 16777216.0f, 16777217.0f, 0.016666668f,
                           100.0f, 1000.0f, 0.5f, 5e-7f, 9.999999e-5f, 1.0000001f, 65536.0f, 1.5e-40f};
    // clang-format on
    for (float f : cases)
        EXPECT_EQ(portableText(f), standardText(f)) << "bits " << std::hex << std::bit_cast<uint32_t>(f);
}

TEST(NumberText, PortableFormatMatchesToCharsOnRandomBitPatterns) {
    // Every exponent, random mantissas: 200,000 floats in all.
    Random rng(12345);
    int checked = 0;
    for (int i = 0; i < 200000; ++i) {
        // The two draws form the upper and lower 16 bits: 0x3F80 and 0x0000 would make 0x3F800000,
        // which is 1.0f.
        uint32_t bits = (uint32_t(rng.range(0, 0x10000)) << 16) | uint32_t(rng.range(0, 0x10000));
        float f = std::bit_cast<float>(bits);
        // Infinities and NaNs are about 1 pattern in 256, some 780 here, so the count below stays
        // well above its limit.
        if (!std::isfinite(f)) continue;
        ASSERT_EQ(portableText(f), standardText(f)) << "bits " << std::hex << bits;
        ++checked;
    }
    EXPECT_GT(checked, 190000);
}

TEST(NumberText, PortableParseAgreesWithFromChars) {
    // What from_chars reads whole, and what it refuses or reads only in part.
    const char* cases[] = {"0",     "-0",     "1",  "1.5", "-2.25", ".5",   "5.",     "1e3",  "1E-3",  "640",
                           "1e999", "1e-999", "+1", " 1",  "1 ",    "0x10", "-0x1p3", "inf",  "nan",   "",
                           "-",     "1.2.3",  "e5", "1e",  "12abc", "--1",  "- 1",    "1e+5", "00012", "3.4028235e38"};
    for (const char* c : cases) {
        std::string_view t(c);
        double want = 0, got = 0;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), want);
        // Stopping early counts as refusal: for "1.2.3" from_chars reads 1.2 without an error but
        // leaves p before the end.
        bool wantOk = ec == std::errc() && p == t.data() + t.size();
        bool gotOk = detail::parseDoublePortable(t, got);
        EXPECT_EQ(gotOk, wantOk) << "'" << c << "'";
        if (wantOk && gotOk) {
            // NaN is not equal to itself, so it needs its own check.
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(got)) << c;
            else
                EXPECT_EQ(got, want) << "'" << c << "'";
        }
    }
}
