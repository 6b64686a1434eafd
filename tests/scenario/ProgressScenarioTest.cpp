// The player's progress file in real play: runs that are not play (headless, replays, the
// autopilot, tuned fields) never touch it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/storage/Crc32.h"
#include "support/RunExe.h"

namespace fs = std::filesystem;
using lrtest::runExe;
using lrtest::slurp;
using lrtest::tempPath;

namespace {

// A settings file as the store writes it.
std::string settingsText(const std::string& body) {
    std::string text = "lanerunner-settings 1\n" + body;
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(engine::crc32(text)));
    return text + "crc32=" + crc + "\n";
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

} // namespace

TEST(ProgressScenario, TheReadmesAutopilotAndReplayCommandsLeaveThePlayersFileAsItIs) {
    // The player's data folder, where a run without --settings would find the file.
    const fs::path home = tempPath("home"), data = home / ".local" / "share" / "lanerunner";
    fs::create_directories(data);
    const std::string file = (data / "settings.txt").string();
    const std::string before = settingsText("best_distance_5=420\ncoins=5000\nlevels=6\n");
    std::ofstream(file) << before;
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DATA_HOME");

    const std::string replay = tempPath("run.txt"), reset = tempPath("reset.txt");
    std::ofstream(reset) << "# a replay that asks for the reset\n1 call SettingsPanel.confirmreset\n"
                            "2 call SettingsPanel.confirmreset\n";
    struct Run {
        std::string args, says;
    };
    const Run runs[] = {
        {"--headless --autopilot --level 12 --seed 3 --record " + replay, "a headless run"},
        {"--headless --input " + replay + " --seed 3 --level 12 --frames 9000", "a headless run"},
        {"--headless --input " + reset + " --seed 1 --scene mainmanu", "a headless run"},
        {"--headless --level 1 --seed 1 --frames 30 --set Item.coin_count=-2000000000", "a headless run"},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.args);
        auto res = runExe(r.args);
        EXPECT_EQ(res.code, 0) << res.err;
        EXPECT_EQ(count(res.err, "keeps progress in memory only"), 1) << res.err;
        EXPECT_NE(res.err.find(r.says), std::string::npos) << res.err;
        EXPECT_EQ(slurp(file), before);
        for (const auto& entry : fs::directory_iterator(data))
            EXPECT_EQ(entry.path().filename(), "settings.txt") << "a file left beside the player's";
    }
    // The autopilot's replay is a completed level 12, which a play run would have banked.
    EXPECT_NE(slurp(replay).find("--frames"), std::string::npos);

    // With --settings the same replay keeps its progress in the named file, silently.
    const std::string named = tempPath("named.txt");
    auto res = runExe("--headless --input " + replay + " --seed 3 --level 12 --frames 9000 --settings " + named);
    EXPECT_EQ(res.code, 0) << res.err;
    EXPECT_EQ(res.err.find("memory only"), std::string::npos) << res.err;
    EXPECT_NE(slurp(named).find("levels=13\n"), std::string::npos) << slurp(named);
    EXPECT_EQ(slurp(file), before);
}

// Two games completing level 1 on one settings file at the same moment, a few rounds: every
// bank and unlock of both is kept, and a reader polling the file never finds it missing or empty.
TEST(ProgressScenario, TwoGamesCompletingALevelOnOneFileKeepBothBanks) {
    auto bankOf = [](const std::string& settings) {
        const std::string text = slurp(settings);
        const auto at = text.find("\ncoins=");
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 7);
    };
    const std::string a = "--headless --autopilot --level 1 --seed 1 --settings ";
    const std::string b = "--headless --autopilot --level 1 --seed 2 --settings ";
    // What each banks alone.
    const std::string soloA = tempPath("solo_a.txt"), soloB = tempPath("solo_b.txt");
    ASSERT_EQ(runExe(a + soloA).code, 0);
    ASSERT_EQ(runExe(b + soloB).code, 0);
    const int bankA = bankOf(soloA), bankB = bankOf(soloB);
    ASSERT_GT(bankA, 0);
    ASSERT_GT(bankB, 0);

    const std::string shared = tempPath("shared.txt");
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::atomic<int> running{2};
        lrtest::ExeResult ra, rb;
        std::thread ta([&] {
            ra = runExe(a + shared);
            --running;
        });
        std::thread tb([&] {
            rb = runExe(b + shared);
            --running;
        });
        int polls = 0, missing = 0, empty = 0;
        while (running.load() > 0) {
            std::error_code ec;
            const bool there = fs::exists(shared, ec);
            if (round > 1 && !there) ++missing;
            if (there && slurp(shared).empty()) ++empty;
            ++polls;
        }
        ta.join();
        tb.join();
        EXPECT_EQ(ra.code, 0) << ra.err;
        EXPECT_EQ(rb.code, 0) << rb.err;
        EXPECT_EQ(missing, 0) << "of " << polls;
        EXPECT_EQ(empty, 0) << "of " << polls;
        EXPECT_EQ(bankOf(shared), round * (bankA + bankB)) << slurp(shared);
        EXPECT_NE(slurp(shared).find("\nlevels=2\n"), std::string::npos) << slurp(shared);
    }
}
