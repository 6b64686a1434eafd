// First-time obstacle hints: each kind once per install, the nearest obstacle in view first, one
// line at a time, and never for what is behind the runner or out of view.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/gui/Screen.h"
#include "engine/gui/UIText.h"
#include "engine/storage/SettingsStore.h"
#include "game/hud/FirstHints.h"
#include "game/items/Item.h"
#include "game/player/Controller.h"
#include "game/track/PatternSystem.h"
#include "support/WorldFixture.h"

namespace {

using game::FirstHints;
using game::Item;

// A kind is found only by a full template name: a "(Clone)" suffix is ignored, but "Barrier"
// without its "Item_" prefix does not match. kKinds, the count of kinds, stands for "no hint".
TEST(FirstHintsKinds, ObstacleTemplatesByName) {
    EXPECT_EQ(FirstHints::kindOf("Item_Barrier"), FirstHints::Barrier);
    EXPECT_EQ(FirstHints::kindOf("Item_Block(Clone)"), FirstHints::Block);
    EXPECT_EQ(FirstHints::kindOf("Item_RollBar"), FirstHints::RollBar);
    EXPECT_EQ(FirstHints::kindOf("Item_Coin"), FirstHints::kKinds);
    EXPECT_EQ(FirstHints::kindOf("Barrier"), FirstHints::kKinds);
}

// Sets up by hand what the hints work from: the settings store, the runner, the street's pools and
// the text line. A test places its obstacles, calls makeHints, then lets time pass with seconds.
class Hints : public lrtest::WorldFixture {
protected:
    Hints() {
        engine::setDiagQuiet(true);
        store = std::make_unique<engine::SettingsStore>();
        engine::setDiagQuiet(false);
        world.setService<engine::SettingsStore>(store.get());
        holder = world.createEntity("Holder");
        holder->setActive(false); // the runner's own behaviour does not run
        // Nothing moves the holder, so the z given to an obstacle is its distance ahead of the
        // runner, and a negative z lies behind.
        game::Controller::instace = holder->addComponent<game::Controller>();
        line = world.createEntity("Hint")->addComponent<engine::UIText>();
        // The street's pools as the track has them: a template per pool, copies named by pool.
        engine::Entity* street = world.createEntity("Street");
        // Inactive before the component is added, so the track's own behaviour does not run.
        street->setActive(false);
        game::PatternSystem::instance = street->addComponent<game::PatternSystem>();
        // The order fixes the pool numbers used in copy names: coin 0, barrier 1, block 2, roll
        // bar 3.
        for (const char* t : {"Item_Coin", "Item_Barrier", "Item_Block", "Item_RollBar"})
            game::PatternSystem::instance->item_Pref.push_back(world.createTemplate(t));
    }
    ~Hints() override {
        // Both statics point into this fixture's world, so they must not outlive it.
        game::Controller::instace = nullptr;
        game::PatternSystem::instance = nullptr;
    }
    FirstHints* makeHints() {
        FirstHints* h = world.createEntity("Hints")->addComponent<FirstHints>();
        h->text = line;
        return h;
    }
    // A pooled copy of the street's template `templ`, named as the track names it.
    void obstacle(const char* templ, Item::TypeItem type, float z) {
        auto& pools = game::PatternSystem::instance->item_Pref;
        // The search ends only on a match, so templ must be one of the constructor's four names.
        int32_t pool = 0;
        while (pools[size_t(pool)]->name() != templ) ++pool;
        // The copy number runs across all pools: a block placed first is "Item[2][0]", a barrier
        // after it "Item[1][1]". The name holds no kind, only the pool that leads to the template.
        engine::Entity* e =
            world.createEntity("Item[" + std::to_string(pool) + "][" + std::to_string(m_copies++) + "]");
        e->transform().setPosition({0, 0, z});
        Item* item = e->addComponent<Item>();
        item->typeItem = type;
        // IDs count from one: the block's pool 2 gives itemID 3.
        item->itemID = pool + 1;
    }
    void seconds(float s) {
        // Whole steps of 1/60 s: 0.2 gives 12, 1.2 gives 72.
        for (int i = 0; i < int(s * 60); ++i) world.step(1.0 / 60);
    }
    bool shown() const { return line->entity().activeSelf(); }

    std::unique_ptr<engine::SettingsStore> store;
    engine::Entity* holder = nullptr;
    engine::UIText* line = nullptr;
    int m_copies = 0;
};

// The checks fall at 0.2, 2.2, 3.4 and 6.6 s: the barrier's line holds through the second, the
// block's has replaced it by the third, and both are over by the last.
TEST_F(Hints, EachKindOnceNearestFirstAndRemembered) {
    obstacle("Item_Block", Item::TypeItem::Obstacle, 20);
    obstacle("Item_Barrier", Item::TypeItem::Obstacle, 12);
    obstacle("Item_RollBar", Item::TypeItem::Obstacle_Roll, 60); // out of view
    obstacle("Item_RollBar", Item::TypeItem::Obstacle_Roll, -5); // behind
    makeHints();
    seconds(0.2f);
    ASSERT_TRUE(shown());
    EXPECT_EQ(line->text, FirstHints::line(FirstHints::Barrier)) << "the nearest first";
    EXPECT_EQ(store->getInt("hint_barrier"), 1) << "stored as soon as it is shown";
    seconds(2);
    EXPECT_EQ(line->text, FirstHints::line(FirstHints::Barrier)) << "one line at a time, for its full time";
    seconds(1.2f);
    EXPECT_EQ(line->text, FirstHints::line(FirstHints::Block));
    seconds(3.2f);
    EXPECT_FALSE(shown()) << "the roll bar is not in view: nothing more";
    // A kind not yet shown must stay unmarked, or its hint would be lost for good.
    EXPECT_FALSE(store->hasKey("hint_rollbar"));
    EXPECT_EQ(world.time().timeScale, 1.0f) << "the run never pauses for a hint";
}

TEST_F(Hints, AFrozenLevelHidesTheLineUntilItRunsAgain) {
    obstacle("Item_RollBar", Item::TypeItem::Obstacle_Roll, 10);
    makeHints();
    seconds(1);
    ASSERT_TRUE(shown());
    world.setTimeScale(0); // a panel over the level
    // Longer than a line's full time, so a timer that ignored the time scale would have run out
    // here.
    seconds(5);
    EXPECT_FALSE(shown());
    world.setTimeScale(1);
    seconds(0.5f);
    EXPECT_TRUE(shown()) << "the rest of its time";
    // Now 3.5 s of running time have passed, the frozen 5 s not counted.
    seconds(2);
    EXPECT_FALSE(shown());
}

TEST_F(Hints, AnInstallThatSawAHintDoesNotSeeItAgain) {
    // Set before the hints exist, as an earlier run would leave it. The barrier at 10 is nearer
    // than the one shown at 12 above, so only this mark keeps the line away.
    store->setInt("hint_barrier", 1);
    obstacle("Item_Barrier", Item::TypeItem::Obstacle, 10);
    makeHints();
    seconds(1);
    EXPECT_FALSE(shown());
}

TEST_F(Hints, UprightTheLineIsBrokenAndFollowsATurnOfThePhone) {
    // Upright the line keeps its landscape size, so its words go onto two lines.
    engine::Screen screen{1080, 2400};
    world.setService<engine::Screen>(&screen);
    obstacle("Item_Block", Item::TypeItem::Obstacle, 12);
    makeHints();
    seconds(0.2f);
    ASSERT_TRUE(shown());
    EXPECT_EQ(line->text, FirstHints::uprightLine(FirstHints::Block));
    // The break must replace exactly one space, so that turning it back gives the landscape line.
    for (FirstHints::Kind k : {FirstHints::Barrier, FirstHints::Block, FirstHints::RollBar}) {
        std::string joined(FirstHints::uprightLine(k));
        ASSERT_EQ(std::count(joined.begin(), joined.end(), '\n'), 1);
        std::replace(joined.begin(), joined.end(), '\n', ' ');
        EXPECT_EQ(joined, FirstHints::line(k)) << "the same words";
    }
    // The world holds a pointer to this object, so assigning to it turns the phone without setting
    // the service again.
    screen = engine::Screen{2400, 1080};
    seconds(0.1f);
    EXPECT_EQ(line->text, FirstHints::line(FirstHints::Block)) << "turned to landscape while it is up";
    // The screen is a local and goes before the world does.
    world.setService<engine::Screen>(nullptr);
}

} // namespace
