// Level unlock: banking a completed level and the lock display of the level select.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <random>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "LevelsWorld.h"
#include "engine/gui/UIRect.h"
#include "game/levels/gameplay.h"
#include "game/levels/levelimglock.h"
#include "game/levels/levellock.h"

namespace {

using game::Item;
using game::levelimglock;
using game::levellock;
using game::mainmanu;

// Largest 32-bit value, used below as a full bank, as a stored level and as a level number, to
// test the upper edge of each.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Each row seeds a new store without a file, banks once and compares both keys. A refused row has
// to leave both values as seeded, so a coin total can't change without its level being handled
// too.
TEST(LevelLockBank, AddsCoinsAndRaisesLevelsRefusingMadeUpAmounts) {
    // When hasCoins or hasLevels is false the key is left unset, which reads as 0. The accepted
    // rows expect the sum of the coins and the higher of the stored level and level + 1: level 5
    // on a fresh store gives 6, while level 3 against a stored 6 keeps 6.
    struct Case {
        const char* why;
        bool hasCoins, hasLevels;
        int32_t coins, levels, collected, level;
        int32_t wantCoins, wantLevels;
    } cases[] = {
        {"fresh install, level 5 with 12 coins", false, false, 0, 0, 12, 5, 12, 6},
        {"replaying a lower level banks again, keeps levels", true, true, 12, 6, 4, 3, 16, 6},
        {"level 40 unlocks 41", true, true, 0, 40, 0, 40, 0, 41},
        {"a bank filled to the limit", true, true, kMax - 5, 2, 5, 1, kMax, 2},
        // A made-up amount (a tuning option, a shared link) stores nothing at all.
        {"a bank past the limit stores nothing", true, true, kMax - 1, 2, 5, 1, kMax - 1, 2},
        {"a negative count stores nothing", true, true, 5000, 2, -2000000000, 1, 5000, 2},
        {"a stored negative bank counts as 0", true, true, INT32_MIN, 2, 9, 1, 9, 2},
        {"a stored negative level is raised", true, true, 0, -7, 0, 2, 0, 3},
        // Numbers outside the level mode (only reachable from the command line) store nothing.
        {"no level chosen", true, true, 5, 3, 9, 0, 5, 3},
        {"one past the last level", true, true, 5, 3, 9, 41, 5, 3},
        {"far past the last level", true, true, 5, 3, 9, 1000001, 5, 3},
        {"largest level number", true, true, 5, 3, 9, kMax, 5, 3},
        {"negative level", true, true, 5, 3, 9, -1, 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Diagnostics are muted just around creating the store and around the bank call, so
        // anything the seeding below reports still shows.
        engine::setDiagQuiet(true);
        engine::SettingsStore store;
        engine::setDiagQuiet(false);
        if (c.hasCoins) store.setInt("coins", c.coins);
        if (c.hasLevels) store.setInt("levels", c.levels);
        engine::setDiagQuiet(true);
        levellock::bank(store, c.collected, c.level);
        engine::setDiagQuiet(false);
        // At the limit, kMax - 5 plus 5 is exactly kMax and is stored. With kMax - 1 the same 5
        // would overflow, so the old total is expected back instead of a wrapped or clamped one.
        EXPECT_EQ(store.getInt("coins"), c.wantCoins);
        EXPECT_EQ(store.getInt("levels"), c.wantLevels);
        EXPECT_GE(levellock::bankedCoins(store), 0);
    }
}

// A child process banks levels 1..40 one after another (one coin each, then starts over with a
// reset) and is killed at random moments. Coins and levels change together, so whatever the
// moment, the file holds levels == coins + 1, or a fresh reset.
TEST(LevelLockBank, AKillLeavesTheBankWholeOrNotDone) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("lr_bank_kill_" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left, since the first child must
    // start from an empty store.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "settings.txt").string();
    // A shared mapping stays common to parent and child after fork(), so the child's increments
    // reach the parent. An ordinary variable would be copied and the parent would wait for a
    // change that never comes.
    auto* banks = static_cast<std::atomic<int>*>(
        ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(banks, MAP_FAILED);
    // The mapping is raw memory, so the atomic is constructed in place before the first fork.
    new (banks) std::atomic<int>(0);

    // Set before forking so that each child inherits it.
    engine::setDiagQuiet(true);
    // The fixed seed repeats the same series of delays, though where a kill lands still depends on
    // scheduling.
    std::mt19937 rng(99);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The child never leaves its loop, so it can't run the cleanup below or go on into other
        // tests. Only the kill ends it.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Each child opens the file the previous one was killed over, so a round goes on from
            // the state the last kill left.
            engine::SettingsStore store(path);
            for (;;) {
                // The next level comes from the stored coins: 4 coins give level 5, and banking it
                // leaves 5 coins and levels 6. With 40 coins the result is 41, past the last
                // level, and the store is cleared.
                const int32_t level = store.getInt("coins") + 1;
                if (level > game::gameplay::kLevelCount)
                    store.clear();
                else
                    levellock::bank(store, 1, level);
                // Counted after the call returns, so a change of the counter means a whole bank or
                // reset has finished.
                banks->fetch_add(1);
            }
        }
        // Killed once the child has banked at least once, a random moment later, so the kills
        // land among the writes however fast this machine writes.
        const int before = banks->load();
        // The counter runs on across rounds, so it is compared with its value at the start of this
        // one. The limit of 30000 sleeps of 1 ms, about 30 seconds, keeps a stuck child from
        // hanging the test.
        for (int waited = 0; banks->load() == before && waited < 30000; ++waited) ::usleep(1000);
        ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, 8000)(rng)));
        ::kill(pid, SIGKILL);
        // Waiting for the child to end guarantees that no writer is left when the file is opened
        // below, and leaves no zombie process behind.
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        engine::SettingsStore store(path);
        EXPECT_TRUE(store.lastProblem().empty()) << store.lastProblem();
        const int32_t coins = store.getInt("coins"), levels = store.getInt("levels");
        // A half-written bank would show here: 3 coins with levels 4 passes, 3 coins with levels 3
        // does not.
        EXPECT_TRUE(levels == coins + 1 || (coins == 0 && levels == 0)) << "coins " << coins << ", levels " << levels;
    }
    engine::setDiagQuiet(false);
    // Each round waits for at least one more count, so 30 rounds reach 30 or more. Without this
    // check, children that wrote nothing could pass, since an empty store reads 0 and 0.
    EXPECT_GE(banks->load(), 30) << "a child never banked";
    ::munmap(banks, sizeof(std::atomic<int>));
    std::filesystem::remove_all(dir);
}

// Adds nothing to the base fixture and only gives the test its own suite name.
class UnlockWorld : public lrtest::LevelsWorld {};

TEST_F(UnlockWorld, CompletePanelBanksEachTimeItIsShownAndTheFileHoldsIt) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("lr_levellock_" + std::to_string(::getpid()) + ".txt")).string();
    std::filesystem::remove(path);
    // The assignment destroys the store the fixture registered, so the world has to be given the
    // new one before anything runs.
    store = std::make_unique<engine::SettingsStore>(path);
    world.setService<engine::SettingsStore>(store.get());

    // The panel is inactive before the component is added, so the component isn't enabled until
    // setActive(true) below.
    engine::Entity* panel = entity("CompletePanel", false);
    panel->addComponent<levellock>();
    // Showing the panel banks from these two statics, so they are set first.
    mainmanu::levelno = 1;
    Item::coin_count = 7;
    frames(2);
    EXPECT_FALSE(store->hasKey("coins")); // authored inactive: nothing banked yet
    panel->setActive(true);
    {
        engine::SettingsStore reopened(path); // written through before setActive returned
        EXPECT_EQ(reopened.getInt("coins"), 7);
        EXPECT_EQ(reopened.getInt("levels"), 2);
    }
    panel->setActive(false);
    panel->setActive(true);
    // Banking leaves the run's coin count alone, so the second showing adds the same 7 again.
    // Level 1 was already banked, so levels stays 2.
    EXPECT_EQ(store->getInt("coins"), 14);
    EXPECT_EQ(store->getInt("levels"), 2);
    store.reset();
    world.setService<engine::SettingsStore>(nullptr);
    std::filesystem::remove(path);
    // Removing a path that doesn't exist is no error, so this works with or without a backup file.
    std::filesystem::remove(path + ".bak");
}

class LockDisplay : public lrtest::LevelsWorld {
protected:
    /// The level select as the menu lays it out: 40 buttons, lock 0 an inactive placeholder.
    void makeDisplay() {
        panel = sceneEntity("LevelsPanel");
        display = panel->addComponent<levelimglock>();
        for (int i = 0; i < 40; ++i) {
            engine::Entity* button = entity("Button", true, panel);
            // Button x equals its level number, so a hand found at x 10 is on the button of level
            // 10.
            button->transform().setPosition(glm::vec3(float(i + 1), 100, 0));
            display->levelButtons[size_t(i)] = button;
            // Lock i belongs to level i + 1.
            display->levels.push_back(entity("Lock", i > 0, panel));
        }
        engine::Ref<engine::Entity>* slots[4] = {&display->img1, &display->img2, &display->img3, &display->img4};
        for (int i = 0; i < 4; ++i) {
            anchors[i] = entity("Anchor", true, panel);
            // The anchors differ in height, 10 to 40, so a marker's position tells which one it
            // took.
            anchors[i]->transform().setPosition(glm::vec3(0, float(10 * (i + 1)), 0));
            *slots[i] = anchors[i];
        }
        display->img = entity("Band", true, panel);
        // No button or anchor lies at kUnmoved, so a widget still there was not moved.
        display->img->transform().setPosition(kUnmoved);
        display->hand_img = entity("Hand", true, panel);
        display->hand_img->transform().setPosition(kUnmoved);
    }
    int hiddenLocks() const {
        int n = 0;
        // Starts at 1 because lock 0 is authored inactive and would otherwise count as hidden in
        // every case.
        for (size_t i = 1; i < display->levels.size(); ++i) n += !display->levels[i]->activeSelf();
        return n;
    }
    static constexpr glm::vec3 kUnmoved{-1, -1, -1};
    engine::Entity* panel = nullptr;
    levelimglock* display = nullptr;
    engine::Entity* anchors[4] = {};
};

TEST_F(LockDisplay, ShowsTheStoredUnlockState) {
    // With levels 10, the locks of levels 2 to 10 are hidden, which makes 9. At 41 and above all
    // 39 real locks are hidden and neither marker nor hand moves. The row without a stored value
    // has to come first, because the rows share one store and nothing clears it.
    struct Case {
        bool stored;
        int32_t levels;
        int hidden; // locks of levels 2.. hidden
        int band;   // anchor 1..4 the marker moved to, 0 when not moved
        int hand;   // button the hand is on, 0 when not moved
    } cases[] = {
        {false, 0, 0, 0, 1},   {true, 1, 0, 0, 0},   {true, 2, 1, 0, 2},  {true, 10, 9, 1, 10},   {true, 36, 35, 3, 36},
        {true, 37, 36, 4, 37}, {true, 41, 39, 0, 0}, {true, -5, 0, 0, 0}, {true, kMax, 39, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        if (c.stored) store->setInt("levels", c.levels);
        makeDisplay();
        frames(1);
        EXPECT_EQ(countEvent("log No: " + std::to_string(c.levels)), 1);
        EXPECT_EQ(display->a, c.levels);
        EXPECT_EQ(hiddenLocks(), c.hidden);
        EXPECT_FALSE(display->levels[0]->activeSelf()); // the placeholder stays as authored
        EXPECT_EQ(display->img->transform().position(),
                  c.band ? anchors[c.band - 1]->transform().position() : kUnmoved);
        EXPECT_EQ(display->hand_img->transform().position(), c.hand ? glm::vec3(float(c.hand), 100, 0) : kUnmoved);
        // The recorded events and the old display go before the next row, so its log count starts
        // at zero.
        seen.clear();
        world.destroy(panel);
        frames(1);
    }
}

TEST_F(LockDisplay, ShowingThePanelAgainMovesTheMarkerWithTheLevelReadAtStart) {
    store->setInt("levels", 20);
    makeDisplay();
    frames(1);
    // Moved away by hand, so the final check passes only if showing the panel again moves the
    // marker, and does so without another frame.
    display->img->transform().setPosition(kUnmoved);
    store->setInt("levels", 30); // read once only
    panel->setActive(false);
    panel->setActive(true);
    EXPECT_EQ(display->img->transform().position(), anchors[1]->transform().position());
}

TEST_F(LockDisplay, WidgetsTakeTheAnchorsAndOffsetOfWhatTheyMoveTo) {
    store->setInt("levels", 10);
    makeDisplay();
    auto place = [](engine::Entity* e, glm::vec2 pos, glm::vec2 size, glm::vec2 pivot) {
        auto* r = e->addComponent<engine::UIRect>();
        r->anchorMin = r->anchorMax = {0, 1};
        r->position = pos;
        r->size = size;
        r->pivot = pivot;
        return r;
    };
    // Sizes and pivots differ from those of the targets, so copying more than the placement would
    // fail the checks below.
    engine::UIRect* hand = place(display->hand_img.get(), {60, -50}, {64, 64}, {0.15f, 0.9f});
    engine::UIRect* band = place(display->img.get(), {540, -50}, {1076, 94}, {0.5f, 0.5f});
    place(display->levelButtons[9].get(), {60, -150}, {100, 84}, {0.5f, 0.5f});
    place(anchors[0], {540, -150}, {10, 10}, {0.5f, 0.5f});
    frames(1);
    EXPECT_EQ(hand->position, glm::vec2(60, -150));
    EXPECT_EQ(hand->size, glm::vec2(64, 64));
    EXPECT_EQ(hand->pivot, glm::vec2(0.15f, 0.9f));
    EXPECT_EQ(band->position, glm::vec2(540, -150));
    EXPECT_EQ(band->size, glm::vec2(1076, 94));
}

} // namespace
