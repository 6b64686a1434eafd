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
