// The autopilot on the real game, headless: it wins sample levels of each band with a try to
// spare, it keeps to one command per 0.1 s, and its recorded input alone replays the same run
// (so it played through the player's input and nothing else).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/RunExe.h"

using lrtest::readLines;
using lrtest::runExe;
using lrtest::tempPath;

namespace {

// Keeps the last line that starts with '{', so other text printed before or after the report is
// passed over. With no such line the result is a null value, which the caller's is_object() check
// turns into a failure; a line that starts with '{' but is not valid JSON throws.
nlohmann::json reportOf(const std::string& out) {
    nlohmann::json report;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t end = out.find('\n', pos);
        // A last line without a newline still counts: end becomes the text's size, and pos then
        // steps past it and ends the loop.
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(pos, end - pos);
        if (!line.empty() && line.front() == '{') report = nlohmann::json::parse(line);
        pos = end + 1;
    }
    return report;
}

} // namespace

TEST(AutopilotScenario, WinsSampleLevelsAndItsReplayPlaysTheSameRun) {
    struct Case {
        int level;
        int seed;
    } cases[] = {{1, 1}, {14, 7}, {27, 3}, {40, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " seed " + std::to_string(c.seed));
        const std::string common = "--headless --level " + std::to_string(c.level) + " --seed " +
                                   std::to_string(c.seed) + " --trace-types GameAttribute,Controller ";
        const std::string record = tempPath("autopilot.txt"), trace = tempPath("autopilot.jsonl");
        auto r = runExe(common + "--autopilot --record " + record + " --trace " + trace + " --settings " +
                        tempPath("settings.txt"));
        ASSERT_EQ(r.code, 0) << r.err;
        const nlohmann::json report = reportOf(r.out);
        ASSERT_TRUE(report.is_object()) << r.out;
        EXPECT_TRUE(report["won"].get<bool>()) << report.dump();
        EXPECT_LE(report["tries"].get<int>(), 2) << report.dump();
        EXPECT_GT(report["coins"].get<int>(), 0);
        EXPECT_GE(report["topSpeed"].get<double>(), 9.0);

        // At most one command every 0.1 s (6 frames at the default step).
        long last = -100;
        // Starting last at -100 lets the first command come at any frame: one at frame 0 gives a
        // gap of 100. After that, presses at frames 120 and 126 pass, while 120 and 125 fail.
        for (const std::string& line : readLines(record)) {
            // Only presses count as commands. A release comes soon after its press and would break
            // the spacing if it were measured.
            if (line[0] == '#' || line.find(" key down ") == std::string::npos) continue;
            // std::stol stops at the first character that is not a digit, so "400 key down a"
            // gives 400.
            const long frame = std::stol(line);
            EXPECT_GE(frame - last, 6) << line;
            last = frame;
        }

        const auto played = readLines(trace);
        ASSERT_FALSE(played.empty());
        const std::string replayTrace = tempPath("replay.jsonl");
        // The replay leaves out --autopilot and keeps the level and seed. The trace has one line
        // per frame, so its line count makes the replay stop at the frame where the recorded run
        // ended.
        auto rr = runExe(common + "--input " + record + " --frames " + std::to_string(played.size()) + " --trace " +
                         replayTrace + " --settings " + tempPath("settings.txt"));
        ASSERT_EQ(rr.code, 0) << rr.err;
        const auto replayed = readLines(replayTrace);
        // Equal sizes, with played known not to be empty, make both back() calls below valid.
        ASSERT_EQ(replayed.size(), played.size());
        EXPECT_EQ(replayed.back(), played.back());
    }
}

TEST(AutopilotScenario, ReactionNeedsTheAutopilotAndARange) {
    // The first line has a reaction time but no autopilot; the other two have the autopilot with a
    // value below and above the range.
    for (const char* args :
         {"--headless --reaction 0.3", "--headless --autopilot --reaction -1", "--headless --autopilot --reaction 5"}) {
        SCOPED_TRACE(args);
        auto r = runExe(args);
        EXPECT_EQ(r.code, 2) << r.err;
        // Other command-line errors also exit with 2, so the message must name the option.
        EXPECT_NE(r.err.find("reaction"), std::string::npos) << r.err;
    }
}
