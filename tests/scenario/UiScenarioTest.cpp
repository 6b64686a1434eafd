// A fixture scene driven by an input script: a click reaches a bound button, and a full-screen
// panel shields the button under it. Read back through the trace.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "support/RunExe.h"
#include "support/Trace.h"

using lrtest::readLines;
using lrtest::runExe;
using lrtest::tempPath;

namespace {

using lrtest::hasEvent;

std::vector<nlohmann::json> runUi(const std::string& scene, const std::string& script) {
    std::string trace = tempPath("ui.jsonl"), input = lrtest::writeInput(script);
    auto r = runExe("--headless --content " + std::string(LR_TEST_DIR) + "/fixtures/basic --scene " + scene +
                    " --frames 20 --trace " + trace + " --input " + input + " --settings " + tempPath("s.txt"));
    EXPECT_EQ(r.code, 0) << r.err;
    return lrtest::readTrace(trace);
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

namespace {
// An input script of pad button taps: each "FRAME NAME" presses in that frame, releases in the next.
std::string padTaps(std::initializer_list<std::pair<int, const char*>> taps) {
    std::string s;
    for (const auto& [frame, name] : taps)
        s += std::to_string(frame) + " pad button " + name + " down\n" + std::to_string(frame + 1) + " pad button " +
             name + " up\n";
    return s;
}

// The click and scene events of a headless run, by frame.
std::vector<std::pair<int, std::string>> padRun(const std::string& args, const std::string& script, int frames) {
    std::string trace = tempPath("padtour.jsonl"), input = tempPath("padtour.txt");
    std::ofstream(input) << script;
    auto r = runExe("--headless --frames " + std::to_string(frames) + " --trace " + trace + " --input " + input +
                    " --settings " + tempPath("padtour_s.txt") + " " + args);
    EXPECT_EQ(r.code, 0) << r.err;
    std::vector<std::pair<int, std::string>> out;
    for (const auto& l : readLines(trace)) {
        auto f = nlohmann::json::parse(l);
        for (const auto& e : f["events"]) {
            std::string s = e;
            if (s.rfind("click ", 0) == 0 || s.rfind("scene ", 0) == 0) out.emplace_back(f["frame"].get<int>(), s);
        }
    }
    return out;
}
} // namespace

// Menu, level select, a level, its pause panel's three buttons and back to the menu, with the
// d-pad and south alone: resume, restart (the level loads again) and menu each reached by moving
// the focus along the panel's row.
TEST(UiScenario, GamepadAloneResumesRestartsAndReturnsToTheMenu) {
    auto events = padRun("",
                         padTaps({{100, "south"}, // shows the focus on PLAY
                                  {110, "south"},
                                  {130, "dpright"}, // back -> level 1
                                  {140, "south"},
                                  {600, "start"}, // pause: the focus is on RESUME
                                  {610, "south"},
                                  {700, "start"},
                                  {710, "dpright"}, // RESTART
                                  {720, "south"},
                                  {1000, "start"},
                                  {1010, "dpright"},
                                  {1020, "dpright"}, // MENU
                                  {1030, "south"},
                                  {1200, "south"}}), // the menu's PLAY again
                         1220);
    const std::vector<std::pair<int, std::string>> want{
        {1, "scene mainmanu"},           {110, "click PlayButton"},         {140, "click level1"},
        {610, "click ResumeButton"},     {720, "click PauseRestartButton"}, {720, "scene gameplay"},
        {1030, "click PauseMenuButton"}, {1030, "scene mainmanu"},          {1200, "click PlayButton"}};
    std::vector<std::pair<int, std::string>> got;
    for (const auto& e : events)
        if (e.second != "scene gameplay" || e.first > 600) got.push_back(e); // the first load's frame may move
    EXPECT_EQ(got, want);
}

// The crash screen's restart and exit are screen-texture buttons of the HUD: the first south
// shows the focus on restart (not on the pause button in the corner), the d-pad moves it to exit
// and back, and south restarts the try.
TEST(UiScenario, GamepadReachesTheCrashScreensHudButtons) {
    // Level 1 steered by the d-pad as the game-over screenshot is, so the runner crashes at a
    // low barrier at about frame 1411.
    auto events = padRun("--level 1",
                         padTaps({{736, "dpleft"},
                                  {846, "dpdown"},
                                  {1000, "dpup"},
                                  {1440, "south"}, // shows the focus
                                  {1450, "dpright"},
                                  {1460, "dpleft"},
                                  {1470, "south"}}),
                         1480);
    const std::vector<std::pair<int, std::string>> want{{1, "scene gameplay"}, {1470, "click SumRestart"}};
    EXPECT_EQ(events, want);
}
