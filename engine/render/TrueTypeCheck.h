// A TrueType font file checked before the rasteriser reads it: fonts come with the content (a
// zip, a download), and the rasteriser trusts every offset in the file.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Checks the table directory, the tables the rasteriser reads (head, hhea, hmtx, maxp, loca,
/// glyf, cmap) and every outline reachable from `codepoints` (the parts of composite glyphs
/// included): all inside the file, well formed, of a bounded size. On success `glyphs` holds each
/// codepoint's glyph index (0, the font's missing-glyph box, where it has none); otherwise `why`
/// says what is wrong in a few words.
bool checkTrueType(std::string_view file, std::span<const uint32_t> codepoints, std::vector<int>& glyphs,
                   std::string& why);

/// The characters the GUI's font atlas holds: printable ASCII, then a few extras game texts use.
std::vector<uint32_t> fontAtlasCodepoints();

} // namespace engine
