// Bad content, and bad values for content fields on the command line, stop the game at start-up
// with one line and the content error's exit code: links out of the content folder, duplicate
// keys, sizes out of range, a broken scene other than the first, misleading file kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

#include "support/RunExe.h"

namespace fs = std::filesystem;
using lrtest::runExe;
using lrtest::slurp;
using lrtest::tempPath;

namespace {

// Only the first match is replaced. The ASSERT returns from this helper alone, so when `from` is
// absent the test is marked failed but the caller carries on with the file as it was.
void replaceIn(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = slurp(file.string());
    auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    // The whole text was read above, before trunc empties the file. The temporary stream closes at
    // the end of the statement, so the new text is written out before the game is started.
    std::ofstream(file, std::ios::trunc) << text;
}

// A file outside the content copy, for links to point at.
fs::path outsideFile(const std::string& name, const std::string& text) {
    fs::path p = tempPath(name);
    std::ofstream(p) << text;
    return p;
}

} // namespace

// Table-driven: each case damages its own copy of the real content, starts the game on that copy
// and compares the exit code and stderr. The source content is never written to.
TEST(ContentRefusal, BadContentStopsTheStartWithOneLine) {
    struct Case {
        const char* why;
        // Left null by the cases whose fault lies in `args`; the loop then runs on an unchanged
        // copy.
        std::function<void(const fs::path& dir)> change; // applied to a copy of the game's content
        const char* args;                                // after --content COPY
        int code;
        // A part of stderr, so it may stop before text that need not be pinned down. Not looked at
        // when `code` is 0.
        const char* expected;
    };
    const Case cases[] = {
        {"a scene file linked to a file outside the folder",
         [](const fs::path& d) {
             // The target gets the real scene's text, so only its location is at fault. It must be
             // read before the remove below, which also frees the name for the link.
             fs::path out = outsideFile("outside.json", slurp((d / "scenes/gameplay/hud.json").string()));
             fs::remove(d / "scenes/gameplay/hud.json");
             fs::create_symlink(out, d / "scenes/gameplay/hud.json");
         },
         "", 1, "scenes/gameplay/hud.json: error: 'scenes/gameplay/hud.json' resolves outside the content folder"},
        {"a folder linked outside the folder",
         [](const fs::path& d) {
             fs::path out = tempPath("templates");
             // Copied out before the folder is removed, so the link leads to a complete set of
             // templates.
             fs::copy(d / "templates", out, fs::copy_options::recursive);
             fs::remove_all(d / "templates");
             fs::create_directory_symlink(out, d / "templates");
         },
         "", 1, "build.json: error: 'templates/' resolves outside the content folder"},
        {"a font linked outside the folder",
         [](const fs::path& d) {
             fs::create_directories(d / "fonts");
             // The target is not a font either, yet the expected message is about its location.
             fs::create_symlink(outsideFile("secret.ttf", "not a font"), d / "fonts/x.ttf");
             replaceIn(d / "assets/common.json",
                       R"({ "file": "fonts/DejaVuSans-Bold.ttf", "system": "DejaVuSans-Bold", "atlasSize": 48 })",
                       R"({ "file": "fonts/x.ttf" })");
         },
         "", 1, "'fonts/x.ttf' resolves outside the content folder"},
        {"a link inside the folder is followed",
         [](const fs::path& d) {
             fs::rename(d / "scenes/gameplay/hud.json", d / "scenes/gameplay/hud-real.json");
             // A relative link target is resolved from the link's own folder, so this one stays
             // inside the copy and the start must succeed.
             fs::create_symlink("hud-real.json", d / "scenes/gameplay/hud.json");
         },
         "", 0, ""},
        {"a duplicate key",
         [](const fs::path& d) {
             // The second key directly follows the first in the same object, so the text is still
             // well-formed JSON and only a check for duplicates can object.
             replaceIn(d / "scenes/gameplay/levels.json", R"("name": "LevelTimer",)",
                       R"("name": "LevelTimer", "name": "Other",)");
         },
         "", 1, "scenes/gameplay/levels.json: error: /entities/0/name: duplicate key 'name'"},
        {"a duplicate key deep in a list",
         [](const fs::path& d) {
             replaceIn(d / "templates/items.json", R"("decreaseLife": 1)", R"("decreaseLife": 1, "decreaseLife": 2)");
         },
         "", 1, "templates/items.json: error: /templates/"},
        {"a floor count that overflows",
         [](const fs::path& d) {
             // Inserted straight after the opening brace, with a trailing comma so that the
             // existing members can follow. 2000000000 still fits a signed 32-bit int (largest
             // 2147483647), so it takes the range check to refuse it.
             replaceIn(d / "scenes/gameplay/track.json", R"("PatternSystem": {)",
                       R"("PatternSystem": {"amountFloorSpawn": 2000000000,)");
         },
         "", 1, "/components/PatternSystem/amountFloorSpawn: expected an integer from 1 to 64, found 2000000000"},
        {"a negative floor count",
         [](const fs::path& d) {
             replaceIn(d / "scenes/gameplay/track.json", R"("PatternSystem": {)",
                       R"("PatternSystem": {"amountFloorSpawn": -5,)");
         },
         "", 1, "amountFloorSpawn: expected an integer from 1 to 64, found -5"},
        {"a floor count from the command line", nullptr, "--set PatternSystem.amountFloorSpawn=2000000000", 1,
         "lanerunner: --set: PatternSystem.amountFloorSpawn: /amountFloorSpawn: expected an integer from 1 to 64, "
         "found 2000000000"},
        {"a negative floor count from the command line", nullptr, "--set PatternSystem.amountFloorSpawn=-5", 1,
         "expected an integer from 1 to 64, found -5"},
        {"a negative power-up duration",
         [](const fs::path& d) { replaceIn(d / "templates/items.json", R"("duration": 10)", R"("duration": -10)"); },
         "", 1, "/duration: expected a number from 0 to 3600, found -10"},
        {"a truncated scene that is not the first",
         [](const fs::path& d) {
             // Half the text leaves the outermost bracket unclosed, so the parser meets the end of
             // the file too early.
             std::string text = slurp((d / "scenes/gameplay/levels.json").string());
             std::ofstream(d / "scenes/gameplay/levels.json", std::ios::trunc) << text.substr(0, text.size() / 2);
         },
         "", 1, "scenes/gameplay/levels.json: error: parse error"},
        {"a wildcard folder flooded with files",
         [](const fs::path& d) {
             // 0 to 1024 makes 1025 files, over the limit of 1024 by themselves, however many
             // templates the folder already holds.
             for (int i = 0; i < 1025; ++i)
                 std::ofstream(d / ("templates/flood" + std::to_string(i) + ".json")) << "{}";
         },
         "", 1, "build.json: error: /templates/0: 'templates/*.json' matches more than 1024 files"},
        {"a font cut short",
         [](const fs::path& d) {
             const fs::path font = d / "fonts/DejaVuSans-Bold.ttf";
             // The bytes must be in memory before the stream below truncates the same file. The
             // table directory at the front survives the cut, while tables further back are lost;
             // the expected text stops before the table's name.
             const std::string bytes = slurp(font.string());
             std::ofstream(font, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
         },
         "", 1, "the font \"fonts/DejaVuSans-Bold.ttf\" cannot be used: its '"},
        {"a font whose glyph metrics are counted wrongly",
         [](const fs::path& d) {
             // numberOfHMetrics (offset 34 of 'hhea') set to 0: the rasteriser would read before 'hmtx'.
             const fs::path font = d / "fonts/DejaVuSans-Bold.ttf";
             std::string bytes = slurp(font.string());
             // Font files store numbers high byte first: 00 01 02 10 reads as 66064. Without the
             // uint8_t casts, a byte of 0x80 or more could be sign-extended and spoil the higher
             // bits.
             auto u32 = [&](size_t at) {
                 return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
                        uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
             };
             // The table count is a 16-bit number at byte 4, also high byte first.
             const size_t tables = size_t(uint8_t(bytes[4])) << 8 | uint8_t(bytes[5]);
             // Directory records are 16 bytes long and start at byte 12, each with its tag first
             // and the table's file offset 8 bytes in. For i = 2 the tag is at 44 and the offset
             // at 52. Only two bytes of the table change, so the file keeps its length and layout.
             for (size_t i = 0; i < tables; ++i)
                 if (bytes.compare(12 + 16 * i, 4, "hhea") == 0)
                     bytes[u32(12 + 16 * i + 8) + 34] = bytes[u32(12 + 16 * i + 8) + 35] = 0;
             std::ofstream(font, std::ios::binary | std::ios::trunc) << bytes;
         },
         "", 1, "cannot be used: its 'hhea' table counts the glyph metrics wrongly"},
        {"an include naming a folder",
         [](const fs::path& d) {
             // The folder does exist, so the refusal has to be about its kind and not about a
             // missing file.
             replaceIn(d / "scenes/gameplay.json", R"("scenes/gameplay/hud.json")", R"("scenes/gameplay")");
         },
         "", 1, "scenes/gameplay: error: is a folder, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        fs::path dir = tempPath("content");
        // Without an overwrite option fs::copy throws on a file that already exists, so the target
        // must not hold an earlier case's copy.
        fs::copy(std::string(LR_SOURCE_DIR) + "/content", dir, fs::copy_options::recursive);
        if (c.change) c.change(dir);
        auto r = runExe("--headless --content " + dir.string() + " " + c.args + " --frames 2 --settings " +
                        tempPath("s.txt"));
        EXPECT_EQ(r.code, c.code) << r.err;
        // A start that succeeds is judged by its exit code alone.
        if (c.code == 0) continue;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
        // Exactly one newline: a second message fails the case, and so does a line left
        // unterminated.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST(ContentRefusal, AMissingContentFolderIsNamed) {
    std::string missing = tempPath("no-such-content");
    auto r = runExe("--headless --content " + missing + " --frames 1 --settings " + tempPath("s.txt"));
    EXPECT_EQ(r.code, 1);
    // Compares the whole of stderr, so any extra output fails too.
    EXPECT_EQ(r.err, missing + ": error: no such content folder\n");
}
