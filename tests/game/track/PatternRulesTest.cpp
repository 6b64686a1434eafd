// The authored street: every item pattern of the real run scene is fair at every speed from 9 to 20,
// and the tables pass the content check.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/content/ContentLoader.h"
#include "engine/core/World.h"
#include "game/items/Item.h"
#include "game/track/PatternSystem.h"

using game::Item;
using game::PatternSystem;

namespace {

enum class Cell { Empty, Obstacle, PowerUp, Other };

// What one cell holds, by the kind of the template it names.
Cell kindOf(const PatternSystem& ps, int32_t v) {
    if (v < 1 || size_t(v) > ps.item_Pref.size()) return Cell::Empty;
    const engine::Entity* t = ps.item_Pref[size_t(v) - 1].get();
    const Item* item = t ? t->getComponent<Item>() : nullptr;
    if (!item) return Cell::Other;
    switch (item->typeItem) {
    case Item::TypeItem::Obstacle:
    case Item::TypeItem::Obstacle_Roll:
        return Cell::Obstacle;
    case Item::TypeItem::ItemJump:
    case Item::TypeItem::ItemSprint:
    case Item::TypeItem::ItemMagnet:
    case Item::TypeItem::ItemMultiply:
        return Cell::PowerUp;
    default:
        return Cell::Other;
    }
}

// The fairness rules: obstacles only in slots 4..26 (so rows on consecutive floors are at least 9
// slots apart), obstacle rows at least 8 slots apart, at every slot a lane without obstacles for 3
// slots before and after, at most one power-up and at most 35 items.
std::vector<std::string> fairnessFaults(const PatternSystem& ps, const PatternSystem::SetItem& p) {
    const std::vector<int32_t>* lanes[3] = {&p.itemType_Left, &p.itemType_Middle, &p.itemType_Right};
    const int slots = int(std::max({p.itemType_Left.size(), p.itemType_Middle.size(), p.itemType_Right.size()}));
    auto obstacleAt = [&](int lane, int s) {
        return s >= 0 && s < int(lanes[lane]->size()) && kindOf(ps, (*lanes[lane])[size_t(s)]) == Cell::Obstacle;
    };
    std::vector<std::string> faults;
    std::set<int> rows;
    int powerUps = 0, items = 0;
    for (int lane = 0; lane < 3; ++lane)
        for (int s = 0; s < int(lanes[lane]->size()); ++s) {
            const Cell c = kindOf(ps, (*lanes[lane])[size_t(s)]);
            if (c == Cell::Empty) continue;
            ++items;
            if (c == Cell::PowerUp) ++powerUps;
            if (c == Cell::Obstacle) rows.insert(s);
        }
    for (int s : rows)
        if (s < 4 || s > 26) faults.push_back("obstacle in slot " + std::to_string(s));
    // Consecutive rows; a pattern without obstacles has none (no step past the end of an empty set).
    for (auto b = rows.begin(); b != rows.end(); ++b)
        if (b != rows.begin() && *b - *std::prev(b) < 8)
            faults.push_back("obstacle rows " + std::to_string(*std::prev(b)) + " and " + std::to_string(*b));
    for (int s = 0; s < slots; ++s) {
        bool someLaneFree = false;
        for (int lane = 0; lane < 3 && !someLaneFree; ++lane) {
            bool free = true;
            for (int t = s - 3; t <= s + 3; ++t) free = free && !obstacleAt(lane, t);
            someLaneFree = free;
        }
        if (!someLaneFree) faults.push_back("no free lane around slot " + std::to_string(s));
    }
    if (powerUps > 1) faults.push_back(std::to_string(powerUps) + " power-ups");
    if (items > 35) faults.push_back(std::to_string(items) + " items");
    return faults;
}

class RealStreet : public ::testing::Test {
protected:
    void SetUp() override {
        loader.loadAll(world);
        roots = loader.stageScene(world, "gameplay");
        for (engine::Entity* r : roots)
            if (!ps) ps = r->getComponentInChildren<PatternSystem>(true);
        ASSERT_NE(ps, nullptr) << "the run scene has no PatternSystem";
    }
    void TearDown() override { world.discardStaged(roots); }

    // Cells from the notation of the content notes: . empty, c coin, b barrier, B block, r roll bar,
    // j s m x power-ups, h high coin; numbered as the run scene's item templates.
    static std::vector<int32_t> lane(const std::string& text) {
        const std::string symbols = ".cbBrjsmxh";
        std::vector<int32_t> out;
        for (char ch : text) out.push_back(int32_t(symbols.find(ch)));
        return out;
    }

    engine::World world;
    engine::ContentLoader loader{LR_SOURCE_DIR "/content"};
    std::vector<engine::Entity*> roots;
    PatternSystem* ps = nullptr;
};

} // namespace

TEST_F(RealStreet, TablesPassTheContentCheck) {
    std::string error;
    EXPECT_TRUE(PatternSystem::validatePatterns(*ps, error)) << error;
    EXPECT_GE(ps->patternBuilding.size(), 6u);
    EXPECT_GE(ps->patternItem.size(), 16u);
    EXPECT_GE(ps->building_Pref.size(), 6u);
    EXPECT_EQ(ps->item_Pref.size(), 9u);
}

TEST_F(RealStreet, EveryItemPatternIsFair) {
    bool breather = false;
    for (size_t i = 0; i < ps->patternItem.size(); ++i) {
        const PatternSystem::SetItem& p = ps->patternItem[i];
        for (const std::string& fault : fairnessFaults(*ps, p)) ADD_FAILURE() << "patternItem/" << i << ": " << fault;
        auto empty = [](const std::vector<int32_t>& lane) {
            return std::all_of(lane.begin(), lane.end(), [](int v) { return v == 0; });
        };
        breather = breather || (empty(p.itemType_Left) && empty(p.itemType_Middle) && empty(p.itemType_Right));
    }
    EXPECT_TRUE(breather) << "no empty pattern to catch a breath";
}

// The check above is only worth something if each rule bites.
TEST_F(RealStreet, FairnessCheckCatchesEachRule) {
    struct Case {
        const char* why;
        const char *left, *middle, *right;
        std::string fault;
    } cases[] = {
        {"obstacle too near the floor's start", "...b...........................", "...............................",
         "...............................", "obstacle in slot 3"},
        {"obstacle too near the floor's end", "...............................", "...........................B...",
         "...............................", "obstacle in slot 27"},
        {"rows 7 apart", "......b........................", ".............r.................",
         "...............................", "obstacle rows 6 and 13"},
        {"all three lanes closed", "..........b....................", "..........B....................",
         "..........r....................", "no free lane around slot 7"},
        {"two power-ups", "....j..........................", "...............................",
         "..........m....................", "2 power-ups"},
        {"36 items", "cccccccccccccccccccccccccccc...", "cccccccc.......................",
         "...............................", "36 items"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PatternSystem::SetItem p;
        p.itemType_Left = lane(c.left);
        p.itemType_Middle = lane(c.middle);
        p.itemType_Right = lane(c.right);
        const auto faults = fairnessFaults(*ps, p);
        EXPECT_NE(std::find(faults.begin(), faults.end(), c.fault), faults.end())
            << (faults.empty() ? std::string("no fault") : faults.front());
    }
}
