// The game's content packed in a .zip archive plays exactly as the folder does, and a broken
// archive stops the start with one line and the content error's exit code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/RunExe.h"

using lrtest::runExe;
using lrtest::slurp;
using lrtest::tempPath;

namespace {

const std::string kContent = std::string(LR_SOURCE_DIR) + "/content";

// Packs the content folder with cmake's own archiver: its files at the archive's top, or (wrapped)
// everything inside a top folder "content/".
std::string packContent(bool wrapped) {
    std::string zip = tempPath(wrapped ? "wrapped.zip" : "content.zip");
    std::string cmd = wrapped ? "cd '" + std::string(LR_SOURCE_DIR) + "' && '" LR_CMAKE "' -E tar cf '" + zip +
                                    "' --format=zip content"
                              : "cd '" + kContent + "' && '" LR_CMAKE "' -E tar cf '" + zip + "' --format=zip .";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return zip;
}

// The level-1 replay the other replay checks use, traced, from the given content.
std::string levelOneTrace(const std::string& content, int& code, std::string& err) {
    std::string trace = tempPath("trace.jsonl");
    auto r = runExe("--headless --level 1 --seed 1 --frames 3700 --input '" + std::string(LR_SOURCE_DIR) +
                    "/tools/scripts/level1.txt' --trace-types GameAttribute,Controller --trace-entities 'Player,Coin*'"
                    " --content '" +
                    content + "' --settings " + tempPath("s.txt") + " --trace " + trace);
    code = r.code;
    err = r.err;
    return slurp(trace);
}

} // namespace

#if LR_HAVE_ZIP

TEST(ZipContent, TheWholeGameFromAZipTracesAsFromTheFolder) {
    int code = -1;
    std::string err;
    const std::string folder = levelOneTrace(kContent, code, err);
    ASSERT_EQ(code, 0) << err;
    // The level is won in the replay: the trace shows the whole game ran, not just a start.
    ASSERT_NE(folder.find("LevelComplete"), std::string::npos);
    for (bool wrapped : {false, true}) {
        SCOPED_TRACE(wrapped ? "wrapped in content/" : "at the top");
        const std::string zipped = levelOneTrace(packContent(wrapped), code, err);
        ASSERT_EQ(code, 0) << err;
        EXPECT_TRUE(zipped == folder) << "the trace from the zip differs from the folder's";
    }
}

TEST(ZipContent, ABrokenArchiveStopsTheStartWithOneLine) {
    std::string zip = tempPath("broken.zip");
    std::ofstream(zip) << "not an archive\n";
    auto r = runExe("--headless --content " + zip + " --frames 2 --settings " + tempPath("s.txt"));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, zip + ": error: not a zip archive (or a truncated one)\n");
}

#else

TEST(ZipContent, ABuildWithoutLibzipRefusesAnArchive) {
    std::string zip = tempPath("content.zip");
    std::ofstream(zip) << "PK";
    auto r = runExe("--headless --content " + zip + " --frames 2 --settings " + tempPath("s.txt"));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("zip archives are not supported in this build"), std::string::npos) << r.err;
}

#endif
