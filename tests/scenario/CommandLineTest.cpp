// The executable refuses bad command-line values and unusable inputs with one line and a non-zero
// exit code, and fails a run whose asked-for output could not be written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "support/RunExe.h"

namespace fs = std::filesystem;
using lrtest::noGraphics;
using lrtest::runExe;
using lrtest::tempPath;

namespace {

int lineCount(const std::string& text) {
    int n = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        n += nl > start;
        start = nl + 1;
    }
    return n;
}

struct Case {
    std::string args;
    int code;
    std::string says; // part of the one line on stderr
};

// Runs each command line on the fixture content and checks its exit code and its one line.
void expectRefusals(const std::vector<Case>& cases, bool window) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // The time limit turns a hang (a FIFO read or written) into a failure.
        auto r = runExe("--content " + std::string(LR_TEST_DIR) + "/fixtures/basic " + c.args, 60);
        if (window && noGraphics(r)) GTEST_SKIP() << "no GLES context here: " << r.err;
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(lineCount(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

const std::string kFixture = " --scene fixture --frames 3";

} // namespace

TEST(CommandLine, BadValuesAndUnusableFilesAreRefusedWithOneLine) {
    const std::string fifo = tempPath("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string folder = tempPath("folder");
    fs::create_directories(folder);
    const std::string settings = " --settings " + tempPath("settings.txt");
    const std::string tinyStep = tempPath("tiny-step.txt");
    std::ofstream(tinyStep) << "1 dt 1e-300\n";
    expectRefusals(
        {
            {"--headless --dt nan" + kFixture + settings, 2, "--dt"},
            {"--headless --seed 18446744073709551616" + kFixture + settings, 2, "--seed"},
            {"--headless --seed -1" + kFixture + settings, 2, "--seed"},
            {"--headless --seed 12abc" + kFixture + settings, 2, "--seed"},
            {"--headless --scene nosuchscene --frames 3" + settings, 2, "nosuchscene"},
            {"--headless --input " + fifo + kFixture + settings, 2, "not a regular file"},
            {"--headless --settings " + fifo + kFixture, 2, "not a regular file"},
            {"--headless --settings " + folder + kFixture, 2, "not a regular file"},
            {"--headless --settings /dev/null" + kFixture, 2, "not a regular file"},
            {"--headless --autopilot --reaction nan" + kFixture + settings, 2, "--reaction"},
            {"--headless --input " + tinyStep + kFixture + settings, 2, "out of range"},
            // Output files are checked before the session runs, not found unwritable at its end.
            {"--headless --trace /dev/full" + kFixture + settings, 2, "not a regular file"},
            {"--headless --trace " + folder + kFixture + settings, 2, "is a folder"},
            {"--headless --trace " + fifo + kFixture + settings, 2, "no program reads the pipe"},
            {"--headless --record " + fifo + kFixture + settings, 2, "not a regular file"},
            {"--headless --record " + tempPath("none") + "/r.txt" + kFixture + settings, 2, "does not exist"},
            {"--headless --record /dev/null" + kFixture + settings, 2, "not a regular file"},
            {"--screenshot 2:" + tempPath("none") + "/x.png" + kFixture + settings, 2, "does not exist"},
            {"--screenshot 2:" + folder + kFixture + settings, 2, "is a folder"},
            {"--screenshot 2:/dev/full" + kFixture + settings, 2, "not a regular file"},
            {"--headless --screenshot 2:" + tempPath("x.png") + kFixture + settings, 2, "--screenshot"},
            // Refused before any window opens.
            {"--screenshot 4:" + tempPath("x.png") + kFixture + settings, 2, "beyond --frames"},
            {"--screenshot 0:" + tempPath("x.png") + kFixture + settings, 2, "--screenshot"},
        },
        false);
    EXPECT_TRUE(fs::is_fifo(fifo)) << "the FIFO named as the settings file was replaced";
    EXPECT_TRUE(fs::is_directory(folder));
}

// Any level number may be tried, but one outside the level mode's 1..40 says once that it keeps
// no progress.
TEST(CommandLine, LevelOutsideTheLevelModeSaysItStoresNothing) {
    for (const char* level : {"41", "1000000"}) {
        SCOPED_TRACE(level);
        auto r = runExe(std::string("--headless --level ") + level + " --frames 5 --settings " + tempPath("s.txt"));
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(lineCount(r.err), 1) << r.err;
        EXPECT_NE(r.err.find("store no progress"), std::string::npos) << r.err;
    }
    auto r = runExe("--headless --level 40 --frames 5 --settings " + tempPath("s.txt"));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("store no progress"), std::string::npos) << r.err;
}
