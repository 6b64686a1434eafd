// The in-run HUD on the real run scene, headless, driven by scripted clicks on its buttons: pause
// and resume, pause then exit to the menu, and a death followed by the summary's restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/RunExe.h"
#include "support/Trace.h"

namespace {

using lrtest::hasEvent;
using lrtest::writeInput;

using nlohmann::json;

std::vector<json> runScene(const std::string& script, int frames, const std::string& extra = "") {
    const std::string trace = lrtest::tempPath("hud.jsonl");
    auto r = lrtest::runExe("--headless --scene gameplay --level 1 --frames " + std::to_string(frames) + " --input " +
                            writeInput(script) + " --trace " + trace +
                            " --trace-types GameAttribute,timer --trace-entities 'Player,start1' --settings " +
                            lrtest::tempPath("s.txt") + " " + extra);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("no clickable element"), std::string::npos) << r.err;
    return lrtest::readTrace(trace);
}

// The frame (1-based) in which the track finished loading: the music's "play" line follows it.
int loadedFrame(const std::vector<json>& frames) {
    for (const auto& f : frames)
        if (hasEvent(f, "log play")) return f["frame"];
    return 0;
}

// A scripted click is a press and release seen together: the release shows, and the HUD acts, in
// the frame after the one the script names. frames[n] is frame n + 1.
TEST(HudScenario, PauseAndResume) {
    auto frames = runScene("480 click PauseButton\n500 click ResumeButton\n", 520);
    ASSERT_EQ(frames.size(), 520u);
    ASSERT_GT(loadedFrame(frames), 0);
    ASSERT_LT(loadedFrame(frames), 470) << "the track loads before the first click";

    EXPECT_EQ(frames[479]["timeScale"], 1);
    const json& paused = frames[480]; // frame 481
    EXPECT_EQ(paused["timeScale"], 0);
    EXPECT_EQ(paused["volume"], 0);
    const double z = frames[481]["entities"]["Player"]["position"][2];
    EXPECT_EQ(frames[499]["entities"]["Player"]["position"][2], z) << "the runner holds still while paused";

    const json& resumed = frames[500]; // frame 501
    EXPECT_EQ(resumed["timeScale"], 1);
    EXPECT_EQ(resumed["volume"], 1);
    EXPECT_GT(frames[519]["entities"]["Player"]["position"][2].get<double>(), z);
}

// Escape and P pause a running level in the frame they go down; a gamepad's Start pauses and
// resumes; Start does nothing to a level that is not paused by its panel.
TEST(HudScenario, EscapePAndStartPauseAndStartResumes) {
    auto frames = runScene("480 key down p\n481 key up p\n"
                           "490 pad button start down\n491 pad button start up\n"
                           "500 pad button start down\n501 pad button start up\n"
                           "510 key down escape\n511 key up escape\n"
                           "520 pad button start down\n521 pad button start up\n",
                           530);
    ASSERT_EQ(frames.size(), 530u);
    ASSERT_LT(loadedFrame(frames), 470);
    EXPECT_EQ(frames[478]["timeScale"], 1);
    EXPECT_EQ(frames[479]["timeScale"], 0) << "P pauses in its frame";
    EXPECT_EQ(frames[479]["volume"], 0);
    EXPECT_EQ(frames[489]["timeScale"], 1) << "Start resumes from the pause panel";
    EXPECT_EQ(frames[489]["volume"], 1);
    EXPECT_EQ(frames[499]["timeScale"], 0) << "Start pauses";
    EXPECT_EQ(frames[509]["timeScale"], 0) << "Escape on a paused level leaves it paused";
    EXPECT_EQ(frames[519]["timeScale"], 1);
}

TEST(HudScenario, PauseThenExitLoadsTheMenu) {
    auto frames = runScene("480 click PauseButton\n490 click PauseMenuButton\n", 500);
    ASSERT_EQ(frames.size(), 500u);
    int menuAt = 0;
    for (const auto& f : frames)
        if (hasEvent(f, "scene mainmanu")) menuAt = f["frame"];
    EXPECT_EQ(menuAt, 491);
}

TEST(HudScenario, ExitIsHiddenUntilPaused) {
    // Without a pause the menu button is hidden: the script finds nothing to click, the run goes on.
    const std::string trace = lrtest::tempPath("hud_hidden.jsonl");
    auto r =
        lrtest::runExe("--headless --scene gameplay --level 1 --frames 500 --settings " + lrtest::tempPath("s.txt") +
                       " --input " + writeInput("480 click PauseMenuButton\n") + " --trace " + trace);
    ASSERT_EQ(r.code, 0) << r.err;
    for (const auto& l : lrtest::readLines(trace)) EXPECT_FALSE(hasEvent(json::parse(l), "scene mainmanu"));
}

TEST(HudScenario, DeathThenSummaryRestartPutsTheRunnerBackBehindTheStartLine) {
    // The run begins dead: the game-over summary shows as soon as the track has loaded.
    auto frames = runScene("480 click SumRestart\n", 540, "--set GameAttribute.life=0");
    ASSERT_EQ(frames.size(), 540u);
    const int loaded = loadedFrame(frames);
    ASSERT_GT(loaded, 0);
    ASSERT_LT(loaded, 470);

    const json& dead = frames[478];
    EXPECT_LE(dead["components"]["GameAttribute"]["life"].get<double>(), 0);
    EXPECT_EQ(dead["components"]["GameAttribute"]["isPlaying"], false);
    EXPECT_EQ(dead["entities"]["start1"]["active"], false) << "the hint goes with the game over";
    EXPECT_EQ(frames[470]["components"]["timer"]["timeremaining"], dead["components"]["timer"]["timeremaining"])
        << "the level clock stands while the runner is dead";

    const json& restarted = frames[480]; // frame 481: the release acts
    EXPECT_EQ(restarted["components"]["GameAttribute"]["life"], 1);
    EXPECT_EQ(restarted["components"]["GameAttribute"]["isPlaying"], true);
    // Put at z = -5; the runner's routine starts again at once and takes its first step this frame.
    const double z = restarted["entities"]["Player"]["position"][2];
    EXPECT_GE(z, -5.0);
    EXPECT_LE(z, -5.0 + 9.0 / 60.0 + 1e-4);
    EXPECT_EQ(restarted["entities"]["Player"]["position"][0], 0);
    EXPECT_LT(frames[539]["components"]["timer"]["timeremaining"].get<double>(),
              restarted["components"]["timer"]["timeremaining"].get<double>())
        << "the clock runs again";
}

// The first-time hints in real play: level 1 played through from a fresh settings file shows the
// barrier, block and roll-bar lines on the street's own pooled obstacles, one after another, and
// stores each key.
TEST(HudScenario, FirstHintsShowOnTheRealStreetAndAreStored) {
    const std::string trace = lrtest::tempPath("hints.jsonl"), settings = lrtest::tempPath("hints.cfg");
    auto r = lrtest::runExe("--headless --level 1 --seed 1 --frames 1500 --input '" + std::string(LR_SOURCE_DIR) +
                            "/tools/scripts/level1.txt' --trace " + trace + " --trace-types UIText --settings " +
                            settings);
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> shown;
    for (const json& f : lrtest::readTrace(trace)) {
        if (!hasEvent(f, "active HintText on")) continue;
        for (const json& t : f["components"]["UIText"])
            if (t["entity"] == "HintText") shown.push_back(t["text"]);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"LOW BARRIER AHEAD: JUMP (SWIPE UP)",
                                                "TALL BLOCK AHEAD: CHANGE LANE (SWIPE LEFT OR RIGHT)",
                                                "BAR AHEAD: ROLL UNDER IT (SWIPE DOWN)"}));
    const std::string stored = lrtest::slurp(settings);
    for (const char* key : {"hint_barrier=1", "hint_block=1", "hint_rollbar=1"})
        EXPECT_NE(stored.find(key), std::string::npos) << key << " in\n" << stored;

    // A second play on the same file shows none of them again.
    r = lrtest::runExe("--headless --level 1 --seed 1 --frames 1500 --input '" + std::string(LR_SOURCE_DIR) +
                       "/tools/scripts/level1.txt' --trace " + trace + " --settings " + settings);
    ASSERT_EQ(r.code, 0) << r.err;
    for (const json& f : lrtest::readTrace(trace)) EXPECT_FALSE(hasEvent(f, "active HintText on")) << f["frame"];

    // Upright, the same street's hints keep their size and break onto two lines.
    const std::string upright = lrtest::tempPath("hints_upright.cfg");
    r = lrtest::runExe("--headless --size 1080x2400 --level 1 --seed 1 --frames 1500 --input '" +
                       std::string(LR_SOURCE_DIR) + "/tools/scripts/level1.txt' --trace " + trace +
                       " --trace-types UIText --settings " + upright);
    ASSERT_EQ(r.code, 0) << r.err;
    shown.clear();
    for (const json& f : lrtest::readTrace(trace)) {
        if (!hasEvent(f, "active HintText on")) continue;
        for (const json& t : f["components"]["UIText"])
            if (t["entity"] == "HintText") shown.push_back(t["text"]);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"LOW BARRIER AHEAD:\nJUMP (SWIPE UP)",
                                                "TALL BLOCK AHEAD: CHANGE LANE\n(SWIPE LEFT OR RIGHT)",
                                                "BAR AHEAD: ROLL UNDER IT\n(SWIPE DOWN)"}));
}

} // namespace
