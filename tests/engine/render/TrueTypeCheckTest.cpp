// The font check in front of the rasteriser: the shipped font and a small hand-made one pass and
// map the atlas's characters; each way a damaged or hostile file would mislead the rasteriser
// is refused in words.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/TrueTypeCheck.h"

namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Font files store numbers with the high byte first. Each char goes through uint8_t because a
// signed char of 0x80 or more would otherwise spread its sign over the higher bytes.
uint32_t u32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint32_t(uint8_t(b[at + 3]));
}

// Overwrites two bytes in place, high byte first. The length stays the same, so the table offsets
// still hold after an edit.
void put16(std::string& b, size_t at, uint16_t v) {
    b[at] = char(v >> 8);
    b[at + 1] = char(v & 0xFF);
}

// Where a table starts in the file.
size_t tableAt(const std::string& b, const char* tag) {
    // The table count is at bytes 4 and 5, and the 16-byte table records start at byte 12, each
    // with its tag first and its file offset 8 bytes in. The record for i = 2 starts at 44 and has
    // its offset at 52.
    const size_t count = size_t(uint8_t(b[4])) << 8 | uint8_t(b[5]);
    for (size_t i = 0; i < count; ++i)
        if (b.compare(12 + 16 * i, 4, tag) == 0) return u32(b, 12 + 16 * i + 8);
    ADD_FAILURE() << "no table " << tag;
    return 0;
}

// The small font: glyph 0 a box, 1 empty, 2 a triangle ('A'..'Z'), 3 the triangle twice ('a'..'z').
const std::string kSmall = std::string(LR_TEST_DIR) + "/fuzz/corpus/font/small.ttf";

// Each 'loca' entry takes four bytes and counts from the start of 'glyf', so glyph 3 is found
// through the entry 12 bytes into 'loca'.
size_t glyphAt(const std::string& b, int g) {
    // The small font's 'loca' is the long kind.
    return tableAt(b, "glyf") + u32(b, tableAt(b, "loca") + 4 * size_t(g));
}

} // namespace

TEST(TrueTypeCheck, TheShippedAndTheSmallFontPassAndMapTheAtlas) {
    const std::vector<uint32_t> cps = engine::fontAtlasCodepoints();
    std::vector<int> glyphs;
    std::string why;
    ASSERT_TRUE(engine::checkTrueType(slurp(std::string(LR_SOURCE_DIR) + "/content/fonts/DejaVuSans-Bold.ttf"), cps,
                                      glyphs, why))
        << why;
    ASSERT_EQ(glyphs.size(), cps.size());
    // Glyph 0 is the missing glyph, so a value above 0 means the shipped font really has the
    // character.
    for (size_t i = 0; i < cps.size(); ++i) EXPECT_GT(glyphs[i], 0) << "U+" << std::hex << cps[i];

    ASSERT_TRUE(engine::checkTrueType(slurp(kSmall), cps, glyphs, why)) << why;
    // The atlas list begins at the space, code 32, so 'A', code 65, is at index 33.
    EXPECT_EQ(glyphs['A' - 32], 2);
    EXPECT_EQ(glyphs['z' - 32], 3);
    EXPECT_EQ(glyphs['1' - 32], 0) << "a character the font lacks gets the missing glyph";
}

TEST(TrueTypeCheck, MisleadingFontsAreRefusedInWords) {
    const std::string small = slurp(kSmall);
    struct Case {
        const char* why;
        // Edits the bytes in place. A glyph starts with a 10-byte header, with its largest x at
        // offset 6. After it, a simple glyph has the last point number of each contour, while a
        // composite has flags, the part's glyph number 2 bytes on and its placement 4 bytes on. In
        // 'hhea' the ascent is at 4, where 0xFF38 reads as -200, and the glyph metrics count is at
        // 34.
        std::function<void(std::string&)> damage;
        const char* says;
    } cases[] = {
        {"cut short", [](std::string& b) { b.resize(b.size() / 2); }, "lies outside the file"},
        {"too short for a font", [](std::string& b) { b.resize(8); }, "too short to be a font"},
        {"a collection", [](std::string& b) { b.replace(0, 4, "ttcf"); }, "a font collection"},
        {"no glyph metrics", [](std::string& b) { put16(b, tableAt(b, "hhea") + 34, 0); },
         "counts the glyph metrics wrongly"},
        {"ascent not above descent", [](std::string& b) { put16(b, tableAt(b, "hhea") + 4, 0xFF38); },
         "ascent is not above its descent"},
        {"an outline past the glyph table",
         [](std::string& b) {
             // Entry 3 is both the end of glyph 2 and the start of glyph 3; a high byte of 0x7F
             // puts it about two billion bytes into the table.
             const size_t loca = tableAt(b, "loca");
             b[loca + 4 * 3] = char(0x7F);
         },
         "outside the 'glyf' table"},
        {"a composite made of itself", [](std::string& b) { put16(b, glyphAt(b, 3) + 10 + 2, 3); }, "made of itself"},
        {"a composite naming a glyph the font lacks", [](std::string& b) { put16(b, glyphAt(b, 3) + 10 + 2, 999); },
         "does not have"},
        {"a composite placed by points", [](std::string& b) { put16(b, glyphAt(b, 3) + 10, 0x0021); }, "by its points"},
        {"a composite moving a part past the rasteriser's 16 bits",
         [](std::string& b) { put16(b, glyphAt(b, 3) + 10 + 4, 32000); }, "places a part out of range"},
        {"contours out of order",
         [](std::string& b) {
             // The box's second contour ends before its first.
             put16(b, glyphAt(b, 0) + 12, 1);
         },
         "out of order"},
        {"a contour of one point off the curve",
         [](std::string& b) {
             // The triangle as one contour of its first point, off the curve.
             put16(b, glyphAt(b, 2) + 10, 0);
             // After the header come the contour's last point at 10 and the instruction length at
             // 12, so without instructions the first point's flags are at 14. Their lowest bit
             // marks a point on the curve, and 0 clears it.
             b[glyphAt(b, 2) + 14] = 0;
         },
         "a contour of one point off the curve"},
        {"a huge box", [](std::string& b) { put16(b, glyphAt(b, 2) + 6, 0x7FFF); }, "out of proportion"},
        {"points past the outline", [](std::string& b) { put16(b, glyphAt(b, 2) + 10, 200); }, "cut short"},
    };
    const std::vector<uint32_t> cps = engine::fontAtlasCodepoints();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case damages a fresh copy of a font that passes, so its own edit is the only cause
        // of the refusal.
        std::string bytes = small;
        c.damage(bytes);
        std::vector<int> glyphs;
        std::string why;
        EXPECT_FALSE(engine::checkTrueType(bytes, cps, glyphs, why));
        // The reason is checked as well, because an edit refused under some other rule would leave
        // the intended one untested.
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
}
