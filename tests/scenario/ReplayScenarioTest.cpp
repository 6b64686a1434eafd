// A windowed session (offscreen, frames of varying length) recorded with --record replays
// headless to the same final state, the last trace line equal to the byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/RunExe.h"

using lrtest::readLines;
using lrtest::runExe;
using lrtest::tempPath;

TEST(ReplayScenario, AWindowedSessionReplaysHeadlessToTheSameFinalLine) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Lane changes, a jump, a swipe up and a roll once the runner is on its way (the street loads
    // in 389 frames, stepped back to back in a window).
    const std::string input = tempPath("session.txt");
    std::ofstream(input) << "450 key down d\n451 key up d\n500 key down w\n501 key up w\n560 key down a\n"
                            "561 key up a\n600 key down a\n601 key up a\n620 pointer down 160 60\n"
                            "624 pointer move 160 140\n626 pointer up\n660 key down s\n661 key up s\n";
    const std::string common = "--size 320x180 --level 3 --seed 9 --frames 700 --trace-types GameAttribute,Controller ";
    const std::string record = tempPath("replay.txt"), windowTrace = tempPath("window.jsonl");
    auto r = runExe(common + "--input " + input + " --record " + record + " --trace " + windowTrace + " --settings " +
                    tempPath("settings.txt"));
    if (lrtest::noGraphics(r)) GTEST_SKIP() << "no GLES context here: " << r.err;
    ASSERT_EQ(r.code, 0) << r.err;

    // Every frame's step is in the replay, and a window's steps vary.
    std::set<std::string> steps;
    for (const std::string& line : readLines(record))
        if (line[0] != '#' && line.find(" dt ") != std::string::npos) steps.insert(line.substr(line.find(" dt ")));
    EXPECT_GT(steps.size(), 10u);

    const std::string headlessTrace = tempPath("headless.jsonl");
    auto h = runExe("--headless " + common + "--input " + record + " --trace " + headlessTrace + " --settings " +
                    tempPath("settings.txt"));
    ASSERT_EQ(h.code, 0) << h.err;
    const auto window = readLines(windowTrace), headless = readLines(headlessTrace);
    ASSERT_EQ(window.size(), 700u);
    ASSERT_EQ(headless.size(), 700u);
    EXPECT_EQ(headless.back(), window.back());
    // The input was played: the runner ends in the left lane, well down the street.
    const auto last = nlohmann::json::parse(headless.back());
    EXPECT_EQ(last["components"]["Controller"]["positionStand"], "Left");
    EXPECT_GT(last["components"]["GameAttribute"]["distance"].get<double>(), 10.0);
}

// In a window the street's loading frames run back to back, only some of them shown; every frame
// of the loading timeline still happens in order: the runner arrives on the same frame as
// headless, a screenshot asked for on a loading frame is still drawn, and --frames counts every
// frame run.
TEST(ReplayScenario, TheStreetBuildsInAWindowOnTheHeadlessFrames) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string common =
        "--size 320x180 --scene gameplay --level 1 --seed 4 --frames 395 --trace-types Controller ";
    const std::string png = tempPath("loading.png"), windowTrace = tempPath("window.jsonl");
    auto r = runExe(common + "--screenshot 200:" + png + " --trace " + windowTrace + " --settings " +
                    tempPath("settings.txt"));
    if (lrtest::noGraphics(r)) GTEST_SKIP() << "no GLES context here: " << r.err;
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(png));
    const std::string headlessTrace = tempPath("headless.jsonl");
    auto h = runExe("--headless " + common + "--trace " + headlessTrace + " --settings " + tempPath("settings.txt"));
    ASSERT_EQ(h.code, 0) << h.err;

    auto runnerArrives = [](const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            const auto d = nlohmann::json::parse(line);
            if (d["components"].contains("Controller")) return d["frame"].get<int64_t>();
        }
        return int64_t(-1);
    };
    const auto window = readLines(windowTrace), headless = readLines(headlessTrace);
    ASSERT_EQ(window.size(), 395u);
    ASSERT_EQ(headless.size(), 395u);
    EXPECT_EQ(runnerArrives(headless), 390); // the frame after loadingComplete (frame 389)
    EXPECT_EQ(runnerArrives(window), runnerArrives(headless));
}

// A focus loss pauses the level without any input event; the recording keeps it as a `pause`
// line, and the command in its header (with its own --frames) replays to the same final line.
// Without --frames a replay ends with its script's last frame.
TEST(ReplayScenario, AFocusLossIsRecordedAndTheHeaderCommandReplaysIt) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string input = tempPath("session.txt");
    std::ofstream(input) << "450 key down d\n451 key up d\n";
    const std::string types = " --trace-types GameAttribute,Controller";
    const std::string record = tempPath("replay.txt"), windowTrace = tempPath("window.jsonl");
    setenv("LANERUNNER_FOCUS_LOSS", "520", 1);
    auto r =
        runExe("--size 320x180 --level 3 --seed 9 --frames 600 --set timer.timeremaining=90" + types + " --input " +
               input + " --record " + record + " --trace " + windowTrace + " --settings " + tempPath("settings.txt"));
    unsetenv("LANERUNNER_FOCUS_LOSS");
    if (lrtest::noGraphics(r)) GTEST_SKIP() << "no GLES context here: " << r.err;
    ASSERT_EQ(r.code, 0) << r.err;
    const auto lines = readLines(record);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "520 pause"), lines.end());
    const std::string prefix = "# lanerunner replay: lanerunner ";
    ASSERT_EQ(lines[0].rfind(prefix, 0), 0u) << lines[0];
    std::string command = lines[0].substr(prefix.size());
    EXPECT_NE(command.find("--frames 660"), std::string::npos) << command;
    EXPECT_NE(command.find("--set timer.timeremaining=90"), std::string::npos) << command;
    command.replace(command.find("FILE"), 4, record);

    const std::string headlessTrace = tempPath("headless.jsonl");
    auto h = runExe(command + types + " --trace " + headlessTrace + " --settings " + tempPath("settings.txt"));
    ASSERT_EQ(h.code, 0) << h.err;
    const auto window = readLines(windowTrace), headless = readLines(headlessTrace);
    ASSERT_EQ(window.size(), 600u);
    ASSERT_EQ(headless.size(), 660u);
    EXPECT_EQ(headless[599], window.back());
    // Paused from frame 520 on: the runner has not moved since.
    const auto at = [&](size_t i) { return nlohmann::json::parse(headless[i])["components"]["GameAttribute"]; };
    EXPECT_EQ(at(530)["distance"], at(659)["distance"]);
    EXPECT_NE(at(400)["distance"], at(519)["distance"]);

    // The same script with no --frames stops after its last frame.
    const std::string shortTrace = tempPath("short.jsonl");
    auto s = runExe("--headless --level 3 --seed 9 --input " + record + types + " --trace " + shortTrace +
                    " --settings " + tempPath("settings.txt"));
    ASSERT_EQ(s.code, 0) << s.err;
    EXPECT_EQ(readLines(shortTrace).size(), 600u);
}
