// Exact number <-> text conversions that give the same text on every platform. Standard
// libraries without floating-point to_chars/from_chars (the browser build's) take a portable path
// that yields the same digits, so traces written there match the desktop's byte for byte.
#pragma once
#include <cstddef>
#include <string_view>

namespace engine {

/// Writes the shortest decimal text that reads back as exactly `f` (as std::to_chars does: the
/// shorter of fixed and scientific notation), NUL-terminated. `buf` holds at least 32 characters.
/// Returns the text's length. `f` must be finite.
size_t formatShortest(float f, char* buf);

/// Parses the whole of `text` as a decimal floating-point number the way std::from_chars does
/// (no leading '+', no hexadecimal, no surrounding space). False when it is not one.
bool parseDouble(std::string_view text, double& out);

namespace detail {
/// The portable implementations, always built so they can be checked against the standard ones.
size_t formatShortestPortable(float f, char* buf);
bool parseDoublePortable(std::string_view text, double& out);
} // namespace detail

} // namespace engine
