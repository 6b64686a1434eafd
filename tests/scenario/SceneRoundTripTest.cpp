// A hundred trips from the menu into a level and back, driven through the menu's and the level's
// own operations: every return to the menu finds the same live entities, every loaded level the
// same, and the game's resident memory stays where it settled.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/soak/TraceStream.h"

using nlohmann::json;

namespace {

using soak::kSanitized;

constexpr int kTrips = 100;
// Frames of one trip: the menu settles, the level is chosen (3 s of loading screen), the run
// scene fills its pools (about 400 frames) and runs a little, then the level's menu button.
constexpr int kMenuFrames = 30;
constexpr int kTripFrames = 760;

struct Trip {
    int menuEntities = -1; // live entities on the settled menu frame before the level is chosen
    long menuRssKb = -1;
    int runEntities = -1; // live entities on the last run frame before going back
    bool runnerSeen = false;
    bool survivorSeen = false; // the run state, kept across loads, seen on the menu
};

} // namespace

TEST(SceneRoundTrip, HundredMenuLevelMenuTripsLeaveEntitiesAndMemoryAsTheyWere) {
    const std::string dir = soak::scratchDir("roundtrip");
    // Trip i: menu from frame start; chose the level at start + kMenuFrames; back at start + kTripFrames.
    std::string script;
    std::vector<int> chooseAt, leaveAt;
    for (int i = 0, start = 1; i < kTrips; ++i, start += kTripFrames) {
        chooseAt.push_back(start + kMenuFrames);
        leaveAt.push_back(start + kTripFrames - 1);
        script += std::to_string(chooseAt.back()) + " call mainmanu.level" + std::to_string(1 + i % 40) + "\n";
        script += std::to_string(leaveAt.back()) + " call gameplay.gametomain\n";
    }
    // After the last trip the menu stays up a while, so memory is read while the game still runs.
    // The game can only run ahead of this reader by what the pipe and the read buffer hold (about
    // 128 KiB, some 800 menu lines of 160 bytes): 3,000 more frames keep it waiting on the pipe.
    const int lastMenuFrame = kTrips * kTripFrames + kMenuFrames;
    const int frames = lastMenuFrame + 3000;
    const std::string input = dir + "/trips.txt";
    std::ofstream(input) << script;

    int startEntities = -1;
    std::vector<Trip> trips(kTrips + 1); // trips[kTrips]: the menu after the last trip
    std::vector<std::string> problems;
    const auto result = soak::streamTrace(
        LR_EXE,
        {"--headless", "--frames", std::to_string(frames), "--seed", "5", "--settings", dir + "/settings.txt",
         "--input", input, "--trace-types", "Controller", "--trace-entities", "RunState"},
        [&](const json& f, pid_t pid) {
            const int frame = f["frame"].get<int>();
            const std::string scene = f["scene"].get<std::string>();
            const int count = f["entityCount"].get<int>();
            if (frame == 1) startEntities = count;
            // The settled menu frame of trip i is the one before its level is chosen.
            for (int i = 0; i <= kTrips; ++i) {
                const int menuFrame = i < kTrips ? chooseAt[i] - 1 : lastMenuFrame;
                if (frame == menuFrame) {
                    if (scene != "mainmanu") problems.push_back("frame " + std::to_string(frame) + ": not on the menu");
                    trips[i].menuEntities = count;
                    trips[i].menuRssKb = soak::residentKb(pid);
                    trips[i].survivorSeen = f["entities"].contains("RunState");
                }
                // The call acts in its own frame (the load lands at that frame's end): look at the one before.
                if (i < kTrips && frame == leaveAt[i] - 1) {
                    if (scene != "gameplay")
                        problems.push_back("frame " + std::to_string(frame) + ": not in the level");
                    trips[i].runEntities = count;
                    trips[i].runnerSeen = f["components"].contains("Controller");
                }
            }
            return true;
        },
        dir);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(result.exitCode, 0) << result.stderrText;
    ASSERT_EQ(result.frames, frames);
    for (const auto& p : problems) ADD_FAILURE() << p;

    // The first menu has no run state yet; every later one holds the one kept from the last run.
    EXPECT_EQ(trips[0].menuEntities, startEntities);
    EXPECT_FALSE(trips[0].survivorSeen);
    ASSERT_TRUE(trips[1].survivorSeen);
    const int menuAfter = trips[1].menuEntities;
    EXPECT_EQ(menuAfter, startEntities + 1) << "only the run state may stay behind";
    const int run = trips[0].runEntities;
    for (int i = 0; i < kTrips; ++i) {
        EXPECT_TRUE(trips[i].runnerSeen) << "trip " << i << ": the level did not finish loading";
        EXPECT_EQ(trips[i].runEntities, run) << "trip " << i;
        EXPECT_EQ(trips[i + 1].menuEntities, menuAfter) << "menu after trip " << i;
    }

    // Memory: the first trips warm the allocator up; from then on the menu's resident size stays
    // within a small margin (one leaked level would be megabytes: thousands of entities).
    const long settled = trips[10].menuRssKb, last = trips[kTrips].menuRssKb;
    long peak = 0;
    for (int i = 10; i <= kTrips; ++i) peak = std::max(peak, trips[i].menuRssKb);
    std::printf("live entities: menu at start %d, menu after each trip %d, each loaded level %d\n", startEntities,
                menuAfter, run);
    std::printf("menu resident memory: start %ld KiB, after 10 trips %ld KiB, after %d trips %ld KiB, peak %ld KiB\n",
                trips[0].menuRssKb, settled, kTrips, last, peak);
    for (int i = 0; i <= kTrips; ++i) ASSERT_GT(trips[i].menuRssKb, 0) << "no memory figure for menu " << i;
    // The sanitizer's allocator holds freed memory back in quarantine, so its figures say nothing.
    if (!kSanitized) {
        EXPECT_LE(last - settled, 2048) << "the menu grew by " << (last - settled) << " KiB";
    }
}
