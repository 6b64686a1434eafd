// The real executable, headless, on fixture content: command line, trace shape and determinism.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/RunExe.h"

namespace fs = std::filesystem;
using lrtest::readLines;
using lrtest::runExe;
using lrtest::tempPath;

TEST(HeadlessRunner, TraceHasOneLinePerFrameWithTheAskedFields) {
    std::string trace = tempPath("trace.jsonl");
    std::string input = tempPath("input.txt");
    // Each command begins with the frame it belongs to, and a line that starts with '#' is a
    // comment. The stream is a temporary, so the file is closed before the run reads it.
    std::ofstream(input)
        << "# a key press and a pointer tap\n3 key down a\n4 key up a\n5 pointer down 10 10\n6 pointer up\n";
    auto r = runExe("--headless --content " + std::string(LR_TEST_DIR) +
                    "/fixtures/basic --scene fixture --frames 10 "
                    "--trace " +
                    trace + " --trace-types BoxCollider --trace-entities 'Marker*,Hidden' --input " + input +
                    " --settings " + tempPath("settings.txt"));
    ASSERT_EQ(r.code, 0) << r.err;
    auto lines = readLines(trace);
    ASSERT_EQ(lines.size(), 10u);
    auto first = nlohmann::json::parse(lines[0]);
    for (const char* key : {"frame", "time", "dt", "timeScale", "volume", "scene", "components", "entities", "events"})
        EXPECT_TRUE(first.contains(key)) << key;
    // Frames are numbered from 1: lines[0] is frame 1 and the tenth line is frame 10.
    EXPECT_EQ(first["frame"], 1);
    EXPECT_EQ(first["scene"], "fixture");
    EXPECT_EQ(first["components"]["BoxCollider"]["entity"], "Ground");
    // MarkerChild is picked by the wildcard 'Marker*', while Hidden is asked for by its full name.
    EXPECT_EQ(first["entities"]["MarkerChild"]["position"], nlohmann::json::parse("[1, 1, 5]"));
    // An inactive entity is still traced, with its state, and not left out.
    EXPECT_EQ(first["entities"]["Hidden"]["active"], false);
    auto last = nlohmann::json::parse(lines.back());
    EXPECT_EQ(last["frame"], 10);
    // No --dt is given, so this also pins the default step: ten steps of 1/60 s make about 0.1667
    // s. The tolerance allows for rounding as the steps add up.
    EXPECT_NEAR(last["time"].get<double>(), 10.0 / 60.0, 1e-6);
}

TEST(HeadlessRunner, SameSeedAndInputGiveByteEqualTraces) {
    std::string a = tempPath("a.jsonl"), b = tempPath("b.jsonl");
    // Ends with "--trace " so that each run adds only its own path; everything else on the two
    // command lines is the same.
    std::string common = "--headless --content " + std::string(LR_TEST_DIR) +
                         "/fixtures/basic --scene fixture --frames 30 --seed 5 --trace-entities '*' --settings " +
                         tempPath("s.txt") + " --trace ";
    ASSERT_EQ(runExe(common + a).code, 0);
    ASSERT_EQ(runExe(common + b).code, 0);
    std::ifstream fa(a), fb(b);
    std::stringstream sa, sb;
    sa << fa.rdbuf();
    sb << fb.rdbuf();
    // Two empty files would also be equal, so the comparison below needs this check to mean
    // anything.
    EXPECT_FALSE(sa.str().empty());
    EXPECT_EQ(sa.str(), sb.str());
}

TEST(HeadlessRunner, BadCommandLinesExitWithTwoAndOneLine) {
    const char* cases[] = {
        "--headless --bogus",
        "--headless --frames abc",
        "--headless --set NoSuchType.x=1",
        "--headless --set BoxCollider.nothing=1",
        "--headless --set BoxCollider.size=true",
        "--headless --set missingdot",
        "--headless --trace-types Nope --trace x",
        "--headless --size 12by7",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        // The rest of the command line is valid, so the option under test is the only reason to
        // refuse it.
        auto r = runExe(std::string(c) + " --content " + std::string(LR_TEST_DIR) +
                        "/fixtures/basic --scene fixture --frames 1");
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_FALSE(r.err.empty());
    }
    auto bad = runExe("--headless --content " + std::string(LR_TEST_DIR) +
                      "/fixtures/basic --scene fixture --frames 1 --input " + std::string(LR_TEST_DIR) +
                      "/fixtures/bad_input.txt");
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("bad_input.txt:2"), std::string::npos) << bad.err;
    auto help = runExe("--help");
    // Help that was asked for is a success and goes to standard output, not to stderr.
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--trace-entities"), std::string::npos);
}

TEST(HeadlessRunner, RealRunIsRepeatableForASeed) {
    // Writes the same key presses for every run and returns the exit code, so two calls differ
    // only in the seed and the trace path.
    auto run = [](int seed, const std::string& out) {
        std::string input = tempPath("keys.txt");
        std::ofstream(input)
            << "400 key down a\n401 key up a\n450 key down w\n451 key up w\n500 key down d\n501 key up d\n";
        return runExe("--headless --level 3 --frames 700 --seed " + std::to_string(seed) + " --input " + input +
                      " --trace " + out +
                      " --trace-types GameAttribute,Controller --trace-entities 'Item*' --settings " +
                      tempPath("s.txt"))
            .code;
    };
    std::string a = tempPath("ra.jsonl"), b = tempPath("rb.jsonl"), c = tempPath("rc.jsonl");
    ASSERT_EQ(run(11, a), 0);
    ASSERT_EQ(run(11, b), 0);
    ASSERT_EQ(run(12, c), 0);
    // Compared byte for byte: a change in number formatting or in the order of entities between
    // two runs fails here too.
    EXPECT_EQ(lrtest::slurp(a), lrtest::slurp(b));
    EXPECT_NE(lrtest::slurp(a), lrtest::slurp(c)); // the patterns drawn depend on the seed
}

TEST(HeadlessRunner, BadPatternTableStopsTheLoadWithOneLine) {
    // A lane list longer than the item slots breaks the authored-data rules.
    fs::path dir = tempPath("content");
    fs::copy(std::string(LR_SOURCE_DIR) + "/content", dir, fs::copy_options::recursive);
    fs::path track = dir / "scenes/gameplay/track.json";
    // ordered_json keeps the keys in the file's order, where plain json would sort them, so the
    // rewritten file differs from the original in layout and in the one added value.
    auto doc = nlohmann::ordered_json::parse(lrtest::slurp(track.string()));
    // The list holds 31 entries, 0 to 30, so the added one lands at index 31, the index the
    // message must name. A change to the length of this list in the game's content means changing
    // the expected text as well.
    doc["entities"][0]["components"]["PatternSystem"]["patternItem"][0]["itemType_Left"].push_back(1);
    std::ofstream(track) << doc.dump();
    auto r = runExe("--headless --content " + dir.string() + " --level 1 --frames 2 --settings " + tempPath("s.txt"));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("error: Track/components/PatternSystem/patternItem/0/itemType_Left/31: index 31 is beyond"),
              std::string::npos)
        << r.err;
    // Loading must stop at the first error and not add further lines after it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
}

// A headless run never loads the window backend's libraries: SDL (and the fifty-odd libraries it
// brings) is opened only when a window is wanted. The dynamic loader's own log names every file
// it maps.
TEST(HeadlessRunner, HeadlessRunLoadsNoWindowLibraries) {
    // The child process inherits this variable, and the loader then writes its log to stderr,
    // which ends up in r.err. It is unset straight after the run, or later runs from this process
    // would have the log mixed into their stderr.
    setenv("LD_DEBUG", "files", 1);
    auto r = runExe("--headless --frames 2 --settings " + tempPath("settings.txt"));
    unsetenv("LD_DEBUG");
    ASSERT_EQ(r.code, 0) << r.err;
    // Without any logged file the searches below would find nothing and pass without having tested
    // anything.
    if (r.err.find("file=") == std::string::npos) GTEST_SKIP() << "this loader does not log its files";
    // Besides SDL itself the list names graphics and sound libraries, so one that is loaded by
    // another route is caught too.
    for (const char* lib : {"libSDL2", "libGLESv2", "libEGL", "libGLX", "libasound", "libpulse"})
        EXPECT_EQ(r.err.find(lib), std::string::npos) << lib << " was loaded by a headless run";
}

// Standard output is for what the user asked for: the game's log lines ("play" when the music
// starts, "No: N" in the menu) go to the trace, and to standard error only with --log.
TEST(HeadlessRunner, GameLogLinesStayOffStandardOutput) {
    const std::string trace = tempPath("log.jsonl");
    // Both runs share this line and differ in where the log may go: the first has a trace file,
    // the second has --log.
    const std::string common = "--headless --level 1 --frames 400 --settings " + tempPath("log.txt");
    auto quiet = runExe(common + " --trace " + trace);
    ASSERT_EQ(quiet.code, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err.find("play"), std::string::npos) << quiet.err;
    // Proves that the line was logged during this run. Without it, the two checks above would also
    // pass if the music had never started.
    EXPECT_NE(lrtest::slurp(trace).find("\"log play\""), std::string::npos);

    auto asked = runExe(common + " --log");
    ASSERT_EQ(asked.code, 0) << asked.err;
    // Even with --log, standard output stays empty: the option sends the lines to stderr.
    EXPECT_EQ(asked.out, "");
    EXPECT_NE(asked.err.find("play\n"), std::string::npos) << asked.err;
}
