// The settings panel in the real menu, driven by clicks: what one run changes, the next run with the
// same settings file reads back; a reset asks first and then empties the file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/RunExe.h"

using lrtest::readLines;
using lrtest::runExe;
using lrtest::tempPath;

namespace {
std::vector<nlohmann::json> runMenu(const std::string& script, const std::string& settings, int frames) {
    const std::string trace = tempPath("settings_trace.jsonl"), input = tempPath("settings_input.txt");
    std::ofstream(input) << script;
    auto r = runExe("--headless --scene mainmanu --frames " + std::to_string(frames) + " --trace " + trace +
                    " --trace-types UISlider,UIText --input " + input + " --settings " + settings);
    EXPECT_EQ(r.code, 0) << r.err;
    std::vector<nlohmann::json> out;
    for (const auto& l : readLines(trace)) out.push_back(nlohmann::json::parse(l));
    return out;
}

// The traced component of that type on the named entity.
nlohmann::json on(const nlohmann::json& frame, const char* type, const char* entity) {
    const nlohmann::json& list = frame["components"][type];
    for (const auto& c : list.is_array() ? list : nlohmann::json::array({list}))
        if (c["entity"] == entity) return c;
    ADD_FAILURE() << "no " << type << " on " << entity;
    return {};
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

TEST(SettingsScenario, ChangesAreStoredUnderTheirKeysAndReadBackAfterARestart) {
    const std::string settings = tempPath("settings_restart.txt");
    auto first = runMenu("5 click SettingsButton\n8 click MusicSlider\n11 click MotionButton\n13 click ContrastButton\n"
                         "15 click SettingsCloseButton\n",
                         settings, 20);
    ASSERT_EQ(first.size(), 20u);
    // Before any change the panel shows the defaults of a file that has none of these keys.
    EXPECT_EQ(on(first[5], "UIText", "MotionValue")["text"], "OFF");
    EXPECT_EQ(on(first[5], "UIText", "MusicValue")["text"], "100");
    const std::string stored = fileText(settings);
    for (const char* line : {"musicVolume=50\n", "reducedMotion=1\n", "highContrast=1\n"})
        EXPECT_NE(stored.find(line), std::string::npos) << line << " in\n" << stored;
    EXPECT_EQ(stored.find("effectsVolume"), std::string::npos) << "an untouched setting stays absent";

    auto second = runMenu("3 click SettingsButton\n", settings, 6);
    ASSERT_EQ(second.size(), 6u);
    const nlohmann::json& last = second.back();
    EXPECT_FLOAT_EQ(on(last, "UISlider", "MusicSlider")["value"].get<float>(), 0.5f);
    EXPECT_FLOAT_EQ(on(last, "UISlider", "EffectsSlider")["value"].get<float>(), 1.0f);
    EXPECT_EQ(on(last, "UIText", "MusicValue")["text"], "50");
    EXPECT_EQ(on(last, "UIText", "MotionValue")["text"], "ON");
    EXPECT_EQ(on(last, "UIText", "ContrastValue")["text"], "ON");
}

TEST(SettingsScenario, ResetAsksFirstAndThenEmptiesTheStore) {
    const std::string settings = tempPath("settings_reset.txt");
    runMenu("3 click SettingsButton\n5 click MotionButton\n7 click ResetButton\n9 click ResetNoButton\n", settings, 12);
    EXPECT_NE(fileText(settings).find("reducedMotion=1\n"), std::string::npos) << "No keeps everything";

    auto frames = runMenu("3 click SettingsButton\n5 click ResetButton\n7 click ResetYesButton\n", settings, 10);
    ASSERT_EQ(frames.size(), 10u);
    const std::string left = fileText(settings);
    EXPECT_EQ(left.substr(0, left.find("crc32=")), "lanerunner-settings 1\n")
        << "only the header and checksum are left";
    EXPECT_EQ(on(frames.back(), "UIText", "MotionValue")["text"], "OFF");
}

// The settings panel with a gamepad alone: the d-pad reaches both sliders (left and right move
// them in tenths), the switches, the reset confirmation (answered NO) and the back button, and
// what was changed is stored.
TEST(SettingsScenario, GamepadAloneChangesAndStoresSettings) {
    const std::string settings = tempPath("settings_pad.txt");
    std::string script;
    int frame = 10;
    for (const char* b : {"south",   "dpdown", "south",  // the focus on PLAY, down to SETTINGS, open
                          "dpdown",  "dpleft", "dpleft", // music 100 -> 80
                          "dpdown",  "dpleft",           // effects 100 -> 90
                          "dpdown",  "south",            // reduced motion on
                          "dpdown",  "dpdown", "south",  // reset progress asks
                          "dpright", "south",            // NO
                          "dpup",    "dpup",   "dpup",   "dpup", "dpup", "south"}) { // back
        script += std::to_string(frame) + " pad button " + b + " down\n" + std::to_string(frame + 1) + " pad button " +
                  b + " up\n";
        frame += 4;
    }
    auto frames = runMenu(script, settings, frame + 4);
    ASSERT_FALSE(frames.empty());
    std::vector<std::string> clicks;
    for (const auto& f : frames)
        for (const auto& e : f["events"])
            if (e.get<std::string>().rfind("click ", 0) == 0) clicks.push_back(e);
    const std::vector<std::string> want{"click SettingsButton", "click MotionButton", "click ResetButton",
                                        "click ResetNoButton", "click SettingsCloseButton"};
    EXPECT_EQ(clicks, want);
    const std::string stored = fileText(settings);
    for (const char* line : {"musicVolume=80\n", "effectsVolume=90\n", "reducedMotion=1\n"})
        EXPECT_NE(stored.find(line), std::string::npos) << line << " in\n" << stored;
}
