// Whole-number formatting for HUD texts.
#include "game/hud/HudText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace game {

namespace {

std::string_view writeWhole(HudText::Buffer& buf, double whole, std::string_view suffix) {
    size_t len = 0;
    if (!std::isfinite(whole)) {
        // No digits to show for a broken value; say so rather than print a wrapped integer.
        const char* s = std::isnan(whole) ? "0" : (whole > 0 ? "inf" : "-inf");
        len = std::strlen(s);
        std::memcpy(buf, s, len);
    } else if (std::fabs(whole) < 1e18) {
        int64_t n = int64_t(whole);
        char digits[24];
        size_t d = 0;
        const bool negative = n < 0;
        uint64_t u = negative ? uint64_t(0) - uint64_t(n) : uint64_t(n);
        do {
            digits[d++] = char('0' + u % 10);
            u /= 10;
        } while (u != 0);
        if (negative) buf[len++] = '-';
        while (d > 0) buf[len++] = digits[--d];
    } else {
        // Beyond int64: the double is integral already, so %.0f prints it exactly.
        const int n = std::snprintf(buf, HudText::kBufferSize, "%.0f", whole);
        len = n > 0 ? size_t(n) : 0;
    }
    const size_t room = HudText::kBufferSize - 1 - len;
    const size_t extra = suffix.size() < room ? suffix.size() : room;
    if (extra != 0) std::memcpy(buf + len, suffix.data(), extra); // an empty view may hold null
    len += extra;
    buf[len] = '\0';
    return {buf, len};
}

} // namespace

std::string_view HudText::Truncated(Buffer& buf, float v, std::string_view suffix) {
    return writeWhole(buf, std::trunc(double(v)), suffix);
}

std::string_view HudText::Rounded(Buffer& buf, float v, std::string_view suffix) {
    return writeWhole(buf, std::round(double(v)), suffix);
}

} // namespace game
