// Level mode on the real content, headless: choosing a level in the menu, completing a level and
// seeing it unlocked, failing a level by obstacle contacts and restarting it.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/storage/SettingsStore.h"
#include "support/RunExe.h"
#include "support/Trace.h"

namespace {

using lrtest::hasEvent;
using lrtest::writeInput;

using nlohmann::json;

/// The text of the UIText on the named entity in a traced frame ("" when absent).
std::string uiText(const json& frame, const std::string& entity) {
    const auto& list = frame["components"].value("UIText", json::array());
    for (const auto& t : list)
        if (t["entity"] == entity) return t["text"];
    return "";
}

std::string settingsWith(int levels) {
    std::string path = lrtest::tempPath("settings.txt");
    engine::setDiagQuiet(true);
    engine::SettingsStore(path).setInt("levels", levels);
    engine::setDiagQuiet(false);
    return path;
}

TEST(LevelsScenario, ChoosingLevelFiveInTheMenuStartsItThreeSecondsLater) {
    const std::string trace = lrtest::tempPath("menu.jsonl");
    const std::string input = writeInput("5 click PlayButton\n10 click level5\n");
    auto r =
        lrtest::runExe("--headless --frames 200 --settings " + settingsWith(5) + " --input " + input + " --trace " +
                       trace + " --trace-types mainmanu,timer --trace-entities 'Level5,LoadingPanel'");
    ASSERT_EQ(r.code, 0) << r.err;
    auto lines = lrtest::readLines(trace);
    ASSERT_EQ(lines.size(), 200u);

    // A scripted click is a press and release seen together: it acts in the next frame, when the
    // release shows.
    json chosen = json::parse(lines[10]); // frame 11
    EXPECT_TRUE(hasEvent(chosen, "click level5"));
    EXPECT_TRUE(hasEvent(chosen, "ad ShowInterstitial"));
    EXPECT_EQ(chosen["components"]["mainmanu"]["levelno"], 5);
    EXPECT_EQ(chosen["entities"]["LoadingPanel"]["active"], true);

    int loadedAt = 0;
    for (const auto& l : lines) {
        json f = json::parse(l);
        if (hasEvent(f, "scene gameplay")) {
            loadedAt = f["frame"];
            break;
        }
    }
    EXPECT_EQ(loadedAt, 11 + 180); // 3 s at 60 frames a second
    ASSERT_LT(loadedAt, 200);
    json run = json::parse(lines[size_t(loadedAt)]); // frame loadedAt + 1, the run scene's first
    EXPECT_NEAR(run["components"]["timer"]["timeremaining"].get<double>(), 85.0 - 1.0 / 60, 1e-3);
    EXPECT_EQ(run["entities"]["Level5"]["active"], true);
}

TEST(LevelsScenario, LockedLevelTakesNoTap) {
    const std::string trace = lrtest::tempPath("locked.jsonl");
    const std::string input = writeInput("5 click PlayButton\n10 click level5\n13 click level1\n");
    auto r = lrtest::runExe("--headless --frames 15 --settings " + lrtest::tempPath("fresh.txt") + " --input " + input +
                            " --trace " + trace + " --trace-types mainmanu");
    ASSERT_EQ(r.code, 0) << r.err;
    auto lines = lrtest::readLines(trace);
    ASSERT_EQ(lines.size(), 15u);
    // The select opens in frame 6; its display reads the store at its first frame, one later.
    EXPECT_TRUE(hasEvent(json::parse(lines[6]), "log No: 0"));
    EXPECT_EQ(json::parse(lines[11])["components"]["mainmanu"]["levelno"], 0); // the lock took the tap
    EXPECT_EQ(json::parse(lines[13])["components"]["mainmanu"]["levelno"], 1);
}

TEST(LevelsScenario, CompletingLevelOneBanksAndUnlocksLevelTwo) {
    const std::string settings = lrtest::tempPath("complete.txt");
    const std::string trace = lrtest::tempPath("complete.jsonl");
    // The complete panel shows about 61 s in; its menu button and then the play button are tapped
    // until they are there.
    std::string script;
    for (int f = 3600; f <= 4200; f += 20)
        script += std::to_string(f) + " click CompleteMenuButton\n" + std::to_string(f + 10) + " click PlayButton\n";
    auto r = lrtest::runExe("--headless --scene gameplay --level 1 --frames 4300 --settings " + settings +
                            " --set GameAttribute.deleyDetect=true --input " + writeInput(script) + " --trace " +
                            trace + " --trace-entities 'CompletePanel,Lock2'");
    ASSERT_EQ(r.code, 0) << r.err;
    int completedAt = 0, menuAt = 0, unlockShownAt = 0;
    for (const auto& l : lrtest::readLines(trace)) {
        json f = json::parse(l);
        int frame = f["frame"];
        if (!completedAt && hasEvent(f, "active CompletePanel on")) completedAt = frame;
        if (completedAt && !menuAt && hasEvent(f, "scene mainmanu")) menuAt = frame;
        if (menuAt && hasEvent(f, "log No: 2")) {
            unlockShownAt = frame;
            EXPECT_TRUE(hasEvent(f, "active Lock2 off"));
        }
    }
    // 60 s of level time from the first frame, then one second to the panel.
    EXPECT_NEAR(completedAt, 3661, 2);
    EXPECT_GT(menuAt, completedAt);
    EXPECT_GT(unlockShownAt, menuAt);
    engine::setDiagQuiet(true);
    engine::SettingsStore stored(settings);
    engine::setDiagQuiet(false);
    EXPECT_TRUE(stored.hasKey("coins"));
    EXPECT_EQ(stored.getInt("coins"), 0); // untouched: no pickups
    EXPECT_EQ(stored.getInt("levels"), 2);
}

TEST(LevelsScenario, ThreeObstacleContactsFailTheLevelAndRetryRestoresThreeLives) {
    const std::string trace = lrtest::tempPath("fail.jsonl");
    std::string script;
    for (int f = 300; f <= 2400; f += 15) script += std::to_string(f) + " click RetryButton\n";
    // Invulnerable, so the runner keeps running into the obstacles of its lane.
    auto r = lrtest::runExe("--headless --scene gameplay --level 1 --frames 2400 --settings " +
                            lrtest::tempPath("fail.txt") + " --set GameAttribute.ageless=true --input " +
                            writeInput(script) + " --trace " + trace + " --trace-types UIText");
    ASSERT_EQ(r.code, 0) << r.err;
    int outAt = 0, failedAt = 0, retriedAt = 0;
    bool threeAgain = false;
    for (const auto& l : lrtest::readLines(trace)) {
        json f = json::parse(l);
        int frame = f["frame"];
        const std::string lives = uiText(f, "LivesText");
        if (!outAt && (lives == "0" || lives == "-1" || lives == "-2")) {
            outAt = frame;
            EXPECT_TRUE(hasEvent(f, "active HUD off"));
        }
        if (outAt && !failedAt && hasEvent(f, "active FailPanel on")) {
            failedAt = frame;
            EXPECT_EQ(f["timeScale"], 0);
            EXPECT_EQ(f["volume"], 0);
        }
        if (failedAt && !retriedAt && hasEvent(f, "click RetryButton")) {
            retriedAt = frame;
            EXPECT_TRUE(hasEvent(f, "scene gameplay"));
        }
        if (retriedAt && frame == retriedAt + 1) {
            threeAgain = lives == "3";
            EXPECT_EQ(f["timeScale"], 1);
        }
    }
    ASSERT_GT(outAt, 0) << "the runner never lost its three lives";
    EXPECT_EQ(failedAt, outAt + 120); // two seconds after the count ran out
    ASSERT_GT(retriedAt, failedAt);
    EXPECT_TRUE(threeAgain);
}

} // namespace
