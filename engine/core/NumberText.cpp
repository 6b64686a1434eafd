#include "engine/core/NumberText.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace engine {

namespace detail {

size_t formatShortestPortable(float f, char* buf) {
    if (f == 0.0f) {
        // to_chars keeps the sign of zero.
        std::strcpy(buf, std::signbit(f) ? "-0" : "0");
        return std::strlen(buf);
    }
    // The fewest significant digits that read back as the same float. printf rounds correctly, so
    // the nearest N-digit decimal is tried: if any N-digit text reads back exactly, that one does.
    char sci[32];
    int digits = 1;
    for (; digits < 9; ++digits) {
        std::snprintf(sci, sizeof sci, "%.*e", digits - 1, double(f));
        if (std::strtof(sci, nullptr) == f) break;
    }
    std::snprintf(sci, sizeof sci, "%.*e", digits - 1, double(f));
    const char* e = std::strchr(sci, 'e');
    int exp10 = std::atoi(e + 1);

    // Fixed form of the same digits: the mantissa's digits placed around the decimal point.
    std::string mant;
    for (const char* p = sci; p < e; ++p)
        if (*p >= '0' && *p <= '9') mant.push_back(*p);
    while (mant.size() > 1 && mant.back() == '0') mant.pop_back();
    std::string fix;
    if (f < 0) fix.push_back('-');
    int n = int(mant.size());
    if (std::fabs(f) >= 1.0f && std::floor(f) == f && exp10 + 1 >= n) {
        // A whole number: every text of its length reads back the same once the shortest digits
        // are padded with zeros, and to_chars then takes the closest, the exact value.
        char whole[64];
        std::snprintf(whole, sizeof whole, "%.0f", double(f));
        fix = whole;
    } else if (exp10 >= 0) {
        if (exp10 + 1 >= n) {
            fix += mant;
            fix.append(size_t(exp10 + 1 - n), '0');
        } else {
            fix.append(mant, 0, size_t(exp10 + 1));
            fix.push_back('.');
            fix.append(mant, size_t(exp10 + 1), std::string::npos);
        }
    } else {
        fix += "0.";
        fix.append(size_t(-exp10 - 1), '0');
        fix += mant;
    }

    // Scientific form as to_chars writes it: mantissa, 'e', sign, at least two exponent digits.
    std::string sciText;
    if (f < 0) sciText.push_back('-');
    sciText.push_back(mant[0]);
    if (n > 1) {
        sciText.push_back('.');
        sciText.append(mant, 1, std::string::npos);
    }
    char ex[16];
    std::snprintf(ex, sizeof ex, "e%c%02d", exp10 < 0 ? '-' : '+', exp10 < 0 ? -exp10 : exp10);
    sciText += ex;

    // The shorter wins; on a tie, fixed.
    const std::string& best = sciText.size() < fix.size() ? sciText : fix;
    std::memcpy(buf, best.data(), best.size());
    buf[best.size()] = '\0';
    return best.size();
}

bool parseDoublePortable(std::string_view text, double& out) {
    if (text.empty() || text.size() > 256) return false;
    // strtod also takes what from_chars refuses: a leading '+', leading space, hexadecimal.
    char c0 = text[0];
    if (c0 == '+' || c0 == ' ' || c0 == '\t' || c0 == '\n' || c0 == '\r' || c0 == '\f' || c0 == '\v') return false;
    std::string_view digits = text;
    if (digits[0] == '-') digits.remove_prefix(1);
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        // from_chars reads only the "0" and stops: never the whole text.
        return false;
    }
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+' || digits[0] == ' ')) return false;
    std::string s(text);
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    // Out of range either way (from_chars reports it rather than giving infinity or zero).
    if (end != s.c_str() + s.size() || errno == ERANGE) return false;
    out = v;
    return true;
}

} // namespace detail

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
size_t formatShortest(float f, char* buf) {
    auto r = std::to_chars(buf, buf + 31, f);
    *r.ptr = '\0';
    return size_t(r.ptr - buf);
}

bool parseDouble(std::string_view text, double& out) {
    double v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size()) return false;
    out = v;
    return true;
}
#else
size_t formatShortest(float f, char* buf) { return detail::formatShortestPortable(f, buf); }
bool parseDouble(std::string_view text, double& out) { return detail::parseDoublePortable(text, out); }
#endif

} // namespace engine
