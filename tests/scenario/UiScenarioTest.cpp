// A fixture scene driven by an input script: a click reaches a bound button, and a full-screen
// panel shields the button under it. Read back through the trace.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "support/RunExe.h"

using lrtest::readLines;
using lrtest::runExe;
using lrtest::tempPath;

namespace {
std::vector<nlohmann::json> runUi(const std::string& scene, const std::string& script) {
    std::string trace = tempPath("ui.jsonl"), input = tempPath("ui.txt");
    std::ofstream(input) << script;
    auto r = runExe("--headless --content " + std::string(LR_TEST_DIR) + "/fixtures/basic --scene " + scene +
                    " --frames 20 --trace " + trace + " --input " + input + " --settings " + tempPath("s.txt"));
    EXPECT_EQ(r.code, 0) << r.err;
    std::vector<nlohmann::json> frames;
    for (const auto& l : readLines(trace)) frames.push_back(nlohmann::json::parse(l));
    return frames;
}

bool hasEvent(const nlohmann::json& frame, const std::string& e) {
    for (const auto& x : frame["events"])
        if (x == e) return true;
    return false;
}
} // namespace

TEST(UiScenario, ClickOnAButtonCallsItsOperation) {
    auto frames = runUi("ui", "5 click SoundOff\n12 click SoundOn\n");
    ASSERT_EQ(frames.size(), 20u);
    EXPECT_EQ(frames[3]["volume"], 1);
    int clickedAt = -1;
    for (size_t i = 0; i < frames.size(); ++i)
        if (hasEvent(frames[i], "click SoundOff")) clickedAt = int(i) + 1;
    ASSERT_GT(clickedAt, 0);
    EXPECT_EQ(frames[size_t(clickedAt) - 1]["volume"], 0);
    EXPECT_EQ(frames.back()["volume"], 1);
}

TEST(UiScenario, FullScreenPanelShieldsTheButtonUnderIt) {
    auto frames = runUi("ui_shielded", "5 click SoundOff\n6 pointer down 100 100\n7 pointer up\n");
    for (const auto& f : frames) {
        EXPECT_FALSE(hasEvent(f, "click SoundOff"));
        EXPECT_EQ(f["volume"], 1);
    }
}

// The whole way into a level and out of its pause panel with a gamepad only: the d-pad moves the
// focus between the buttons a tap could click, south presses the focused one; while the level
// runs the d-pad steers and nothing is focused or clicked.
TEST(UiScenario, GamepadAloneReachesALevelAndItsPausePanel) {
    std::string trace = tempPath("pad.jsonl"), input = tempPath("pad.txt");
    std::ofstream(input) << "100 pad button south down\n101 pad button south up\n"     // shows the focus: PLAY
                            "110 pad button south down\n111 pad button south up\n"     // PLAY
                            "130 pad button dpright down\n131 pad button dpright up\n" // back -> level 1
                            "140 pad button south down\n141 pad button south up\n"
                            "560 pad button dpleft down\n561 pad button dpleft up\n" // steers, clicks nothing
                            "600 pad button start down\n601 pad button start up\n"   // pause
                            "610 pad button south down\n611 pad button south up\n"   // presses the focused button
                            "640 pad button dpdown down\n641 pad button dpdown up\n";
    auto r = runExe("--headless --frames 660 --trace " + trace + " --input " + input + " --settings " +
                    tempPath("pad_s.txt"));
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::pair<int, std::string>> clicks;
    int runAt = 0;
    for (const auto& l : readLines(trace)) {
        auto f = nlohmann::json::parse(l);
        for (const auto& e : f["events"]) {
            std::string s = e;
            if (s.rfind("click ", 0) == 0) clicks.emplace_back(f["frame"].get<int>(), s);
            if (s == "scene gameplay") runAt = f["frame"];
        }
    }
    ASSERT_GE(clicks.size(), 3u);
    EXPECT_EQ(clicks[0], std::make_pair(110, std::string("click PlayButton")));
    EXPECT_EQ(clicks[1], std::make_pair(140, std::string("click level1")));
    ASSERT_GT(runAt, 0);
    EXPECT_LT(runAt, 560);
    ASSERT_EQ(clicks.size(), 3u) << "the d-pad in a running level clicks nothing";
    EXPECT_EQ(clicks[2].first, 610) << "the pause panel's first button has the focus at once";
}
