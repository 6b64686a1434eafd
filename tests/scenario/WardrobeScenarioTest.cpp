// The wardrobe in real play: the run's runner wears the stored outfit, a completion that reaches
// a milestone announces its outfit once, and the panel works with a gamepad alone.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/storage/SettingsStore.h"
#include "support/RunExe.h"

using lrtest::readLines;
using lrtest::runExe;
using lrtest::tempPath;
using nlohmann::json;

namespace {

// A settings file holding these keys, as the game writes it.
std::string settingsWith(const std::vector<std::pair<const char*, int32_t>>& keys) {
    const std::string path = tempPath("wardrobe.cfg");
    engine::SettingsStore store(path);
    engine::SettingsChanges changes;
    for (auto [k, v] : keys) changes.setInt(k, v);
    EXPECT_TRUE(store.apply(changes));
    return path;
}

// Only the last line of a long trace is parsed.
json lastFrame(const std::string& trace) {
    std::ifstream in(trace);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last.swap(line);
    return last.empty() ? json() : json::parse(last);
}

std::vector<json> renderersOn(const json& frame, const std::string& entity) {
    std::vector<json> out;
    for (const json& c : frame["components"]["MeshRenderer"])
        if (c["entity"] == entity) out.push_back(c);
    return out;
}

void expectColour(const json& renderer, std::vector<double> rgb) {
    ASSERT_TRUE(renderer.contains("color")) << renderer.dump();
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(renderer["color"][i].get<double>(), rgb[i], 1e-6) << renderer.dump();
}

int countLog(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const std::string& l : lines) {
        const json frame = json::parse(l);
        for (const json& e : frame["events"])
            if (e == "log " + text) ++n;
    }
    return n;
}

} // namespace

// The runner of level 1 is cloned in frame 390; two frames later its parts are traced.
TEST(WardrobeScenario, TheRunWearsTheStoredOutfit) {
    // TRAIL (the fourth outfit) at 4,000 coins: green top and sleeves, a backpack on the torso.
    const std::string settings = settingsWith({{"coins", 4200}, {"levels", 2}, {"outfit", 3}});
    const std::string trace = tempPath("outfit_run.jsonl");
    auto r = runExe("--headless --level 1 --seed 1 --frames 392 --settings " + settings + " --trace " + trace +
                    " --trace-types MeshRenderer");
    ASSERT_EQ(r.code, 0) << r.err;
    const json last = lastFrame(trace);
    std::remove(trace.c_str()); // some 90 MB: every renderer of the street, every frame
    const auto chest = renderersOn(last, "Chest");
    ASSERT_EQ(chest.size(), 1u);
    expectColour(chest[0], {0.36, 0.52, 0.26});
    EXPECT_EQ(chest[0]["material"], "mat_runner");
    const auto sleeves = renderersOn(last, "Sleeve");
    ASSERT_EQ(sleeves.size(), 2u);
    for (const json& s : sleeves) expectColour(s, {0.36, 0.52, 0.26});
    const auto face = renderersOn(last, "Face");
    ASSERT_EQ(face.size(), 1u);
    expectColour(face[0], {0.96, 0.76, 0.6}); // the skin is the runner's own
    const auto pack = renderersOn(last, "Backpack");
    ASSERT_EQ(pack.size(), 1u);
    EXPECT_EQ(pack[0]["mesh"], "mesh_outfit_backpack");
    EXPECT_EQ(pack[0]["material"], "mat_runner");
    expectColour(pack[0], {0.88, 0.47, 0.15});

    // The same choice in a file whose coins do not reach the milestone: the default is worn.
    const std::string short_ = settingsWith({{"coins", 3999}, {"outfit", 3}});
    const std::string trace2 = tempPath("outfit_short.jsonl");
    r = runExe("--headless --level 1 --seed 1 --frames 392 --settings " + short_ + " --trace " + trace2 +
               " --trace-entities 'Player,Backpack'");
    ASSERT_EQ(r.code, 0) << r.err;
    const json shortLast = lastFrame(trace2);
    EXPECT_TRUE(shortLast["entities"].contains("Player"));
    EXPECT_FALSE(shortLast["entities"].contains("Backpack"));
}

// Every outfit plays the same run as the default: the rules, the crash and its feedback (the
// flash, the stagger, the crash screen) trace alike with the high-contrast obstacles on; only the
// count of entities grows by the outfit's extra parts.
TEST(WardrobeScenario, EveryOutfitRunsAndCrashesAsTheDefaultDoes) {
    auto play = [](int outfit) {
        const std::string settings =
            settingsWith({{"coins", 25000}, {"levels", 41}, {"outfit", outfit}, {"highContrast", 1}});
        const std::string trace = tempPath("outfit_crash.jsonl");
        auto r = runExe("--headless --seed 1 --dt 0.016666668 --level 1 --frames 1480 --settings " + settings +
                        " --input " + std::string(LR_SOURCE_DIR) + "/tools/scripts/gameover.txt --trace " + trace +
                        " --trace-types GameAttribute,Controller,HitFeedback,GUIManager,AnimationManager"
                        " --trace-entities 'Player,Body,Hips,Torso,CrashPanel,HitFlash*'");
        EXPECT_EQ(r.code, 0) << r.err;
        std::vector<json> frames;
        for (const std::string& l : readLines(trace)) {
            json f = json::parse(l);
            f.erase("entityCount");
            frames.push_back(std::move(f));
        }
        return frames;
    };
    const std::vector<json> plain = play(0);
    ASSERT_EQ(plain.size(), 1480u);
    ASSERT_TRUE(plain.back()["entities"]["CrashPanel"]["active"]) << "the script ends in a crash";
    for (int outfit = 1; outfit < 10; ++outfit) {
        SCOPED_TRACE("outfit " + std::to_string(outfit));
        const std::vector<json> dressed = play(outfit);
        ASSERT_EQ(dressed.size(), plain.size());
        for (size_t i = 0; i < plain.size(); ++i)
            if (dressed[i] != plain[i]) {
                ADD_FAILURE() << "frame " << i + 1 << " differs:\n" << dressed[i].dump() << "\n" << plain[i].dump();
                break;
            }
    }
}

// Level 1 played through banks some 167 coins: from 450 that crosses the 500 milestone.
TEST(WardrobeScenario, AReachedMilestoneIsAnnouncedOnceOnTheCompletePanel) {
    const std::string settings = settingsWith({{"coins", 450}, {"levels", 1}});
    const std::string announce = "NEW OUTFIT UNLOCKED: SPRINTER";
    for (int play = 0; play < 2; ++play) {
        SCOPED_TRACE(play == 0 ? "the completion that reaches 500" : "the next completion");
        const std::string trace = tempPath("announce.jsonl");
        auto r = runExe("--headless --seed 1 --dt 0.016666668 --level 1 --frames 3700 --settings " + settings +
                        " --input " + std::string(LR_SOURCE_DIR) + "/tools/scripts/level1.txt --trace " + trace +
                        " --trace-entities 'CompletePanel,OutfitBanner'");
        ASSERT_EQ(r.code, 0) << r.err;
        const auto lines = readLines(trace);
        const json last = json::parse(lines.back());
        ASSERT_TRUE(last["entities"]["CompletePanel"]["active"]) << "the script completes level 1";
        EXPECT_EQ(countLog(lines, announce), play == 0 ? 1 : 0);
        EXPECT_EQ(last["entities"].contains("OutfitBanner"), play == 0);
        if (play == 0) EXPECT_TRUE(last["entities"]["OutfitBanner"]["active"]);
    }
    EXPECT_NE(lrtest::slurp(settings).find("coins=784\n"), std::string::npos) << lrtest::slurp(settings);
}

// The d-pad and south alone: PLAY, down to SETTINGS, right to WARDROBE, open; down from the back
// button to the first card, right to SPRINTER, wear it; up to the back button and close.
TEST(WardrobeScenario, APadAloneOpensThePanelWearsAnOutfitAndClosesIt) {
    const std::string settings = settingsWith({{"coins", 600}});
    const std::string input = tempPath("wardrobe_pad.txt"), trace = tempPath("wardrobe_pad.jsonl");
    std::string script;
    int frame = 10;
    for (const char* b : {"south", "dpdown", "dpright", "south", "dpdown", "dpright", "south", "dpup", "south"}) {
        script += std::to_string(frame) + " pad button " + b + " down\n" + std::to_string(frame + 1) + " pad button " +
                  b + " up\n";
        frame += 4;
    }
    std::ofstream(input) << script;
    auto r = runExe("--headless --scene mainmanu --frames 50 --settings " + settings + " --input " + input +
                    " --trace " + trace + " --trace-entities 'WardrobePanel,MainPanel'");
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> clicks;
    json last;
    for (const std::string& l : readLines(trace)) {
        last = json::parse(l);
        for (const json& e : last["events"])
            if (e.get<std::string>().rfind("click ", 0) == 0) clicks.push_back(e);
    }
    EXPECT_EQ(clicks, (std::vector<std::string>{"click WardrobeButton", "click OutfitCard1", "click WardrobeCloseButton"}));
    EXPECT_TRUE(last["entities"]["MainPanel"]["active"]);
    EXPECT_FALSE(last["entities"]["WardrobePanel"]["active"]);
    const std::string stored = lrtest::slurp(settings);
    EXPECT_NE(stored.find("outfit=1\n"), std::string::npos) << stored;
}
