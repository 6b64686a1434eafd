// Result panels: the per-level best distance in the settings store and the lines each panel shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include <unistd.h>

#include "LevelsWorld.h"
#include "engine/gui/UIText.h"
#include "game/levels/LevelSummary.h"
#include "game/levels/levellock.h"
#include "game/levels/timer.h"
#include "game/run/GameAttribute.h"

namespace {

using game::Item;
using game::LevelSummary;
using game::mainmanu;

// The best is one whole number per level, and recordDistance returns the best after the call
// rather than the distance passed in. The calls build on each other: 412.9 stores 412, 300 leaves
// it alone, and 413 then replaces it.
TEST(BestDistance, KeptPerLevelAndOnlyRaised) {
    engine::setDiagQuiet(true);
    engine::SettingsStore store;
    engine::setDiagQuiet(false);
    EXPECT_EQ(LevelSummary::bestDistance(store, 3), 0) << "nothing stored yet";
    EXPECT_EQ(LevelSummary::recordDistance(store, 3, 412.9f), 412) << "whole units, truncated";
    EXPECT_EQ(LevelSummary::recordDistance(store, 3, 300.0f), 412) << "a shorter run keeps the best";
    EXPECT_EQ(LevelSummary::recordDistance(store, 4, 90.0f), 90) << "each level has its own best";
    EXPECT_EQ(LevelSummary::bestDistance(store, 3), 412);
    EXPECT_EQ(store.getInt("best_distance_3"), 412);
    EXPECT_EQ(LevelSummary::recordDistance(store, 3, 413.0f), 413);

    // Counted once levels 3 and 4 have their values, so the equal size further down shows that a
    // refused call adds no key, not even one holding 0.
    const size_t keys = store.size();
    EXPECT_EQ(LevelSummary::recordDistance(store, 0, 500.0f), 0) << "no level chosen stores nothing";
    EXPECT_EQ(LevelSummary::recordDistance(store, 41, 500.0f), 0);
    EXPECT_EQ(LevelSummary::recordDistance(store, 5, -3.0f), 0);
    // NaN compares false with every number, so a plain test for a distance below or equal to 0
    // would let it through.
    EXPECT_EQ(LevelSummary::recordDistance(store, 5, std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(store.size(), keys);
    // Converting a float beyond the int32 range is undefined in C++, so the limit has to be
    // applied before the cast.
    EXPECT_EQ(LevelSummary::recordDistance(store, 5, 1e30f), std::numeric_limits<int32_t>::max()) << "saturates";
}

TEST(BestDistance, AnOlderFileWithoutTheKeysKeepsItsValuesAndGainsThem) {
    // The process id keeps test runs that share the temp directory from using the same file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("lr_best_" + std::to_string(::getpid()) + ".txt")).string();
    // A file left by an earlier process with the same id would hold a best distance already.
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".bak");
    {
        // Written by a build that had only the coin total and the unlocked level.
        engine::SettingsStore old(path);
        // The inner scope destroys this store before the next one opens the path, so the values
        // can only travel through the file.
        old.setInt("coins", 250);
        old.setInt("levels", 4);
    }
    {
        engine::SettingsStore store(path);
        // A file that lacks the best-distance keys is ordinary input: it is not reported as a
        // problem, and the missing best reads as 0.
        EXPECT_EQ(store.lastProblem(), "");
        EXPECT_EQ(LevelSummary::bestDistance(store, 2), 0);
        LevelSummary::recordDistance(store, 2, 640.0f);
    }
    engine::SettingsStore reopened(path);
    // Recording a distance must add its key without dropping the ones already in the file.
    EXPECT_EQ(reopened.getInt("coins"), 250);
    EXPECT_EQ(reopened.getInt("levels"), 4);
    EXPECT_EQ(LevelSummary::bestDistance(reopened, 2), 640);
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".bak");
}

// Provides a run whose counters the tests set by hand, published through the static gameAttribute.
// The static outlives the fixture, so the destructor clears it before the next test.
class Panels : public lrtest::LevelsWorld {
protected:
    Panels() {
        // The scene is entered before Run is created, because scene objects end when another scene
        // is loaded.
        enterScene("gameplay");
        runEntity = sceneEntity("Run");
        run = runEntity->addComponent<game::GameAttribute>();
        game::GameAttribute::gameAttribute = run;
    }
    ~Panels() override { game::GameAttribute::gameAttribute.reset(); }
    // Adds n text lines as children of the panel, in display order, so line(s, i) reads the i-th
    // one. The index is not checked and must stay below n.
    LevelSummary* makePanel(engine::Entity* panel, LevelSummary::Kind kind, int n) {
        LevelSummary* s = panel->addComponent<LevelSummary>();
        s->kind = kind;
        for (int i = 0; i < n; ++i) {
            engine::UIText* t = entity("Line", true, panel)->addComponent<engine::UIText>();
            s->lines.push_back(t);
        }
        return s;
    }
    std::string line(LevelSummary* s, size_t i) { return s->lines[i]->text; }

    engine::Entity* runEntity = nullptr;
    game::GameAttribute* run = nullptr;
};

TEST_F(Panels, CompleteShowsScoreBankedCoinsNewBankDistanceAndBest) {
    store->setInt("coins", 100);
    // A best above this run's 512 shows that the panel prints the stored value and not the current
    // distance.
    store->setInt(LevelSummary::bestKey(6), 900);
    mainmanu::levelno = 6;
    frames(1);
    run->coin = 57;        // doubled by the multiplier
    Item::coin_count = 31; // what the bank counts
    run->distance = 512.7f;
    engine::Entity* panel = sceneEntity("CompletePanel");
    panel->setActive(false);
    LevelSummary* s = makePanel(panel, LevelSummary::Kind::complete, 4);
    // A bank total read in the summary's onEnable would still be 100, so the expected 131 needs a
    // value read after this component has banked.
    panel->addComponent<game::levellock>(); // banks on enable, after the summary's own onEnable
    panel->setActive(true);
    frames(1);
    EXPECT_EQ(line(s, 0), "COIN SCORE 57");
    EXPECT_EQ(line(s, 1), "COINS BANKED 31   BANK 131");
    EXPECT_EQ(line(s, 2), "DISTANCE 512 m   BEST 900 m");
    EXPECT_EQ(line(s, 3), "") << "unused lines are cleared";

    run->distance = 1000;
    panel->setActive(false);
    // Showing the panel a second time also banks the 31 coins again, so only the distance line and
    // the stored best are compared from here.
    panel->setActive(true);
    frames(1);
    EXPECT_EQ(line(s, 2), "DISTANCE 1000 m   BEST 1000 m") << "filled again each time it is shown";
    EXPECT_EQ(store->getInt(LevelSummary::bestKey(6)), 1000);
}

TEST_F(Panels, FailedPauseAndCrashedLines) {
    mainmanu::levelno = 2;
    frames(1);
    run->coin = 12;
    run->distance = 88.4f;
    Item::lifecount = -1; // a contact in the fail wait

    engine::Entity* fail = sceneEntity("FailPanel");
    LevelSummary* f = makePanel(fail, LevelSummary::Kind::failed, 2);
    engine::Entity* crash = sceneEntity("CrashPanel");
    LevelSummary* c = makePanel(crash, LevelSummary::Kind::crashed, 2);
    engine::Entity* pause = sceneEntity("PausePanel");
    LevelSummary* p = makePanel(pause, LevelSummary::Kind::pause, 3);
    game::timer* clock = sceneEntity("Clock")->addComponent<game::timer>();
    p->clock = clock;
    frames(1);
    // Set after the frame and followed by a direct fill(), so that no step of the clock comes
    // between the value and the text: 41.2 reads as 42.
    clock->timeremaining = 41.2f;
    p->fill();

    EXPECT_EQ(line(f, 0), "DISTANCE 88 m   COINS 12");
    // Level 2 had no stored best, so the 88 units of this run are the best shown.
    EXPECT_EQ(line(f, 1), "BEST 88 m");
    EXPECT_EQ(line(c, 0), "TRIES LEFT 0") << "never below 0";
    EXPECT_EQ(line(c, 1), "DISTANCE 88 m   COINS 12");
    EXPECT_EQ(line(p, 0), "LEVEL 2");
    EXPECT_EQ(line(p, 1), "TIME LEFT 42 s") << "whole seconds, rounded up as a countdown reads";
    EXPECT_EQ(line(p, 2), "TRIES LEFT 0");
}

} // namespace
