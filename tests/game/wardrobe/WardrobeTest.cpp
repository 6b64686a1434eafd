// The wardrobe on the game's own content: outfits earned from the stored totals, the choice kept
// in the settings file, the menu's panel with its NEW marks and the runner it shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/content/ContentLoader.h"
#include "engine/core/World.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/Screen.h"
#include "engine/render/MeshRenderer.h"
#include "engine/storage/SettingsStore.h"
#include "game/settings/PlayerSettings.h"
#include "game/wardrobe/Outfits.h"
#include "game/wardrobe/WardrobePanel.h"

namespace {

using game::OutfitProgress;
using game::OutfitTable;
using game::PlayerSettings;

// Each test runs on a fresh fixture with its own store, so coins, levels and choices set by one
// test cannot reach the next. The outfits come from the shipped content, which means that editing
// a milestone or renaming an outfit there can fail these tests.
class Wardrobe : public ::testing::Test {
protected:
    // A fatal assertion here makes gtest skip the test body, so the tests use table without
    // checking it again. The pointer refers to the component on the world's template, and the
    // fixture does not own it.
    void SetUp() override {
        world.setService<engine::Screen>(&screen);
        world.setService<engine::SettingsStore>(&store);
        loader.loadAll(world);
        world.setSceneSource(&loader);
        engine::Entity* w = world.findTemplate("Wardrobe");
        ASSERT_NE(w, nullptr);
        table = w->getComponent<OutfitTable>();
        ASSERT_NE(table, nullptr);
    }

    // The position of the outfit with that name in the table.
    int32_t indexOf(const std::string& name) const {
        for (size_t i = 0; i < table->outfits.size(); ++i)
            if (table->outfits[i].name == name) return int32_t(i);
        ADD_FAILURE() << "no outfit " << name;
        return -1;
    }

    bool earned(const std::string& name) const {
        // The shift binds tighter than the &, so the outfit's bit is moved to the bottom first and
        // then isolated. For position 1, a mask of 0b011 gives 1, while 0b101 shifts to 0b10 and
        // gives 0.
        return table->earnedMask(OutfitProgress::read(&store)) >> indexOf(name) & 1u;
    }

    // The world is handed the addresses of screen and store. Both are declared before it, so they
    // are destroyed after it.
    engine::Screen screen;
    engine::SettingsStore store; // in memory unless a test opens a file
    engine::World world;
    engine::GuiSystem gui{world};
    engine::ContentLoader loader{LR_SOURCE_DIR "/content"};
    const OutfitTable* table = nullptr;
};

TEST_F(Wardrobe, TheTableHoldsTheDefaultAndOneOutfitForEachMilestone) {
    // Fatal, because the lines below index the first outfit directly.
    ASSERT_GE(table->outfits.size(), 2u);
    EXPECT_EQ(table->outfits[0].coins, 0);
    EXPECT_EQ(table->outfits[0].levels, 0);
    EXPECT_TRUE(table->outfits[0].looks.empty()) << "the first outfit is the runner as authored";
    // Filled in table order, so the comparisons at the end also require each kind of milestone to
    // appear in ascending order.
    std::vector<int32_t> coins, levels;
    for (size_t i = 1; i < table->outfits.size(); ++i) {
        const game::Outfit& o = table->outfits[i];
        // On two bools != is an exclusive or: an outfit with both milestones fails, and so does
        // one with neither.
        EXPECT_TRUE((o.coins > 0) != (o.levels > 0)) << o.name << ": one milestone each";
        (o.coins > 0 ? coins : levels).push_back(o.coins > 0 ? o.coins : o.levels);
        EXPECT_FALSE(o.looks.empty()) << o.name;
    }
    // Every outfit after the default lands in exactly one list, so five coin and four level
    // milestones fix the table at ten outfits. A new outfit has to be added here as well.
    EXPECT_EQ(coins, (std::vector<int32_t>{500, 1500, 4000, 10000, 25000}));
    EXPECT_EQ(levels, (std::vector<int32_t>{10, 20, 30, 40}));
}

TEST_F(Wardrobe, OutfitsAreEarnedFromTheStoredTotals) {
    // "levels" holds the highest open level: completing level L stores L + 1.
    struct Case {
        int32_t coins, levelsKey;
        const char* outfit;
        bool earned;
        const char* why;
    } cases[] = {
        {0, 0, "STREET", true, "worn from the start"},
        {0, 0, "SPRINTER", false, "a fresh start"},
        {499, 0, "SPRINTER", false, "one coin short"},
        {500, 0, "SPRINTER", true, "at the milestone"},
        {500, 0, "NIGHT OWL", false, "the next milestone"},
        {25000, 0, "GOLD RUSH", true, "the last coin milestone"},
        {25000, 0, "ROOKIE", false, "coins never earn a level outfit"},
        {0, 10, "ROOKIE", false, "levels 1 to 9 completed"},
        {0, 11, "ROOKIE", true, "level 10 completed"},
        {0, 11, "COURIER", false, "level 20 not yet"},
        {0, 41, "CHAMPION", true, "level 40 completed"},
        {0, 1, "ROOKIE", false, "levels at 1 means none completed"},
        {-50, 0, "SPRINTER", false, "a negative total counts as none"},
    };
    for (const Case& c : cases) {
        // Adds the reason to a failure's message, since all the cases share one expectation.
        SCOPED_TRACE(c.why);
        store.clear();
        store.setInt("coins", c.coins);
        store.setInt("levels", c.levelsKey);
        EXPECT_EQ(earned(c.outfit), c.earned) << c.outfit << " at " << c.coins << " coins, levels=" << c.levelsKey;
    }
}

TEST_F(Wardrobe, LockedOutfitsShowTheMilestoneAndTheProgress) {
    store.setInt("coins", 1240);
    store.setInt("levels", 8);
    const OutfitProgress p = OutfitProgress::read(&store);
    EXPECT_EQ(game::milestoneProgress(table->outfits[size_t(indexOf("TRAIL"))], p), "1,240 / 4,000 coins");
    EXPECT_EQ(game::milestoneProgress(table->outfits[size_t(indexOf("GOLD RUSH"))], p), "1,240 / 25,000 coins");
    // The stored 8 is the highest open level, so 7 are completed.
    EXPECT_EQ(game::milestoneProgress(table->outfits[size_t(indexOf("ROOKIE"))], p), "7 / 10 levels");
    // The values sit on either side of the first comma, then need two commas, then carry a minus
    // sign that must not count as a digit. Only the first pair spells out its type; the list takes
    // its element type from it.
    for (auto [n, text] : {std::pair<int64_t, const char*>{0, "0"}, {999, "999"}, {1000, "1,000"},
                           {1234567, "1,234,567"}, {-4000, "-4,000"}})
        EXPECT_EQ(game::groupedNumber(n), text);
}

TEST_F(Wardrobe, TheChoiceIsStoredReadBackAndWornOnlyWhileEarned) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("lr_wardrobe_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                               "_" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".cfg"))
                                 .string();
    // Clears a leftover file, so that the store below starts without an outfit key.
    std::remove(path.c_str());
    {
        // An older file: banked coins and levels, but no outfit key yet.
        engine::SettingsStore older(path);
        // This store is destroyed at the end of the block, before the fixture's store opens the
        // same path, so both totals must be in the file by then.
        older.setInt("coins", 4200);
        older.setInt("levels", 3);
    }
    ASSERT_TRUE(store.open(path));
    EXPECT_EQ(table->worn(&store), 0) << "a file without the key wears the default";

    ASSERT_TRUE(world.loadSceneNow("mainmanu"));
    world.step(1.0 / 60);
    auto* panel = world.findComponent<game::WardrobePanel>();
    ASSERT_NE(panel, nullptr);
    panel->openwardrobe();
    panel->pick(size_t(indexOf("TRAIL")));
    panel->pick(size_t(indexOf("WINTER"))); // locked at 4,200 coins: shown, not worn
    // Shown and worn are separate: the panel moves on to the locked outfit while the stored choice
    // stays at the last earned one.
    EXPECT_EQ(panel->shownOutfit(), indexOf("WINTER"));
    panel->closewardrobe();

    // A second store on the same path proves that the choice reached the file and not just memory.
    // The fallback of -1 tells a missing key from a stored 0, the default outfit.
    engine::SettingsStore reread(path);
    EXPECT_EQ(reread.getInt(PlayerSettings::kOutfitKey, -1), indexOf("TRAIL"));
    EXPECT_EQ(table->worn(&reread), indexOf("TRAIL"));

    // A choice whose milestone is not reached (a file edited by hand, a table that changed), one
    // past the table's end, and a reset of progress all wear the default again.
    for (auto [key, value] : {std::pair<const char*, int32_t>{"coins", 100}, {"coins", 4200}}) {
        // With 100 coins TRAIL's milestone of 4,000 is not met and 0 is worn; with 4,200 the same
        // stored choice counts again, so falling back must not erase it.
        reread.setInt(key, value);
        EXPECT_EQ(table->worn(&reread), value < 4000 ? 0 : indexOf("TRAIL")) << value << " coins";
    }
    // The size is the first position past the end, the closest invalid choice.
    reread.setInt(PlayerSettings::kOutfitKey, int32_t(table->outfits.size()));
    EXPECT_EQ(table->worn(&reread), 0);
    reread.setInt(PlayerSettings::kOutfitKey, -3);
    EXPECT_EQ(table->worn(&reread), 0);
    // A valid choice goes back in first, so that the default worn afterwards is due to the clear
    // and not to the -3.
    reread.setInt(PlayerSettings::kOutfitKey, indexOf("TRAIL"));
    reread.clear();
    EXPECT_EQ(table->worn(&reread), 0) << "a reset locks the outfits again";
    EXPECT_FALSE(OutfitTable::earned(table->outfits[size_t(indexOf("TRAIL"))], OutfitProgress::read(&reread)));
    std::remove(path.c_str());
    std::remove((path + ".bak").c_str());
}

// The menu's panel: the runner's body in the outfit shown, NEW marks for one visit.
TEST_F(Wardrobe, ThePanelShowsTheRunnerAndMarksNewOutfitsUntilSeen) {
    // Past the milestones at 500 and 1,500 but short of 4,000, so exactly two outfits besides the
    // default are earned.
    store.setInt("coins", 1600);
    ASSERT_TRUE(world.loadSceneNow("mainmanu"));
    world.step(1.0 / 60);
    auto* panel = world.findComponent<game::WardrobePanel>();
    ASSERT_NE(panel, nullptr);
    engine::Entity* menuMark = world.findByName("WardrobeNew");
    ASSERT_NE(menuMark, nullptr);
    EXPECT_TRUE(menuMark->activeSelf()) << "two outfits earned and never shown";

    // Looks the card up on every call, because the scene is loaded again later in this test and a
    // kept pointer would belong to the old one.
    auto newOn = [&](const char* outfit) {
        engine::Entity* card = world.findByName("OutfitCard" + std::to_string(indexOf(outfit)));
        return card && card->findChild("New")->activeSelf();
    };
    auto chestColour = [&]() -> engine::Color {
        engine::Entity* model = world.findByName("WardrobeRunner");
        engine::Entity* chest = model ? model->findChild("Body/Torso/Chest") : nullptr;
        // ASSERT macros return without a value, so they cannot be used in a lambda that returns a
        // colour.
        if (!chest) ADD_FAILURE() << "no runner shown";
        return chest ? chest->getComponent<engine::MeshRenderer>()->color : engine::Color{};
    };

    panel->openwardrobe();
    world.step(1.0 / 60);
    EXPECT_TRUE(newOn("SPRINTER"));
    EXPECT_TRUE(newOn("NIGHT OWL"));
    EXPECT_FALSE(newOn("STREET"));
    EXPECT_FALSE(newOn("TRAIL")) << "locked";
    // Opening the panel clears the menu's mark at once, while the cards keep theirs for this
    // visit.
    EXPECT_FALSE(menuMark->activeSelf());
    EXPECT_EQ(chestColour(), world.findTemplate("Player")->findChild("Body/Torso/Chest")->getComponent<engine::MeshRenderer>()->color)
        << "the default outfit is the template's own look";

    panel->pick(size_t(indexOf("NIGHT OWL")));
    world.step(1.0 / 60);
    // Relies on the chest being the first entry in this outfit's looks; reordering them in the
    // content breaks the check.
    EXPECT_EQ(chestColour(), table->outfits[size_t(indexOf("NIGHT OWL"))].looks[0].color);
    EXPECT_NE(world.findByName("WardrobeRunner")->findChild("Body/Torso/Head/Headphones"), nullptr);
    // It turns slowly while shown.
    const glm::quat before = world.findByName("WardrobeRunner")->transform().rotation();
    world.step(1.0 / 60);
    // The dot product of two unit quaternions is the cosine of half the angle between them, and
    // abs is needed because q and -q are the same rotation. The limit of 1e-6 asks for roughly
    // 0.16 degrees in one frame, whatever the axis.
    EXPECT_GT(1.0f - std::abs(glm::dot(before, world.findByName("WardrobeRunner")->transform().rotation())), 1e-6f);
    panel->closewardrobe();
    world.step(1.0 / 60);
    EXPECT_EQ(world.findByName("WardrobeRunner"), nullptr) << "the shown runner leaves with the panel";

    // The next visit: nothing new, and with reduced motion the runner stands still.
    store.setInt(PlayerSettings::kReducedMotionKey, 1);
    panel->openwardrobe();
    world.step(1.0 / 60);
    EXPECT_FALSE(newOn("SPRINTER"));
    EXPECT_FALSE(newOn("NIGHT OWL"));
    const glm::quat still = world.findByName("WardrobeRunner")->transform().rotation();
    for (int i = 0; i < 10; ++i) world.step(1.0 / 60);
    // Compared exactly, with no tolerance, because even a tiny turn over ten frames would be
    // motion.
    EXPECT_EQ(world.findByName("WardrobeRunner")->transform().rotation(), still);
    panel->closewardrobe();

    // An outfit earned later is new again, and the menu's button says so.
    store.setInt("coins", 4000);
    ASSERT_TRUE(world.loadSceneNow("mainmanu"));
    world.step(1.0 / 60);
    EXPECT_TRUE(world.findByName("WardrobeNew")->activeSelf());
    world.findComponent<game::WardrobePanel>()->openwardrobe();
    // No step runs between opening and this check, so openwardrobe itself must have set the cards'
    // marks.
    EXPECT_TRUE(newOn("TRAIL"));
    EXPECT_FALSE(newOn("SPRINTER"));
    world.findComponent<game::WardrobePanel>()->closewardrobe();

    // A reset of progress from the settings panel takes the menu's mark away with the outfits.
    store.setInt("coins", 25000);
    // The scene is not reloaded here: the menu's mark has to follow the store while the menu is
    // running, both when coins arrive and when they are cleared.
    world.step(1.0 / 60);
    EXPECT_TRUE(world.findByName("WardrobeNew")->activeSelf());
    store.clear();
    world.step(1.0 / 60);
    EXPECT_FALSE(world.findByName("WardrobeNew")->activeSelf());
}

} // namespace
