// Number formatting for HUD texts into fixed buffers: no allocation, and no overflow however large
// the value (a float far beyond the range of any integer type still prints its digits).
#pragma once
#include <cstddef>
#include <string_view>

namespace game {

struct HudText {
    // Enough for every finite float written as whole digits (39 digits, a sign) plus a suffix.
    static constexpr size_t kBufferSize = 64;
    using Buffer = char[kBufferSize];

    // v truncated toward zero, in plain decimal digits (a minus sign if negative).
    static std::string_view Truncated(Buffer& buf, float v, std::string_view suffix = {});
    // v rounded to a whole number, halves away from zero.
    static std::string_view Rounded(Buffer& buf, float v, std::string_view suffix = {});
};

} // namespace game
