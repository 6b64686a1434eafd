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
    case Item::TypeItem::Obstacle_Roll: return Cell::Obstacle;
    case Item::TypeItem::ItemJump:
    case Item::TypeItem::ItemSprint:
    case Item::TypeItem::ItemMagnet:
    case Item::TypeItem::ItemMultiply: return Cell::PowerUp;
    default: return Cell::Other;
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

// Timing of the street: floors are 32 units long; a power-up needs 1 s at sprint speed (20) to
// the next obstacle in its lane; passing a row is busy for a jump or a roll, and each lane moved
// across takes a lane change. The band top speeds are those of a whole countdown of the band's
// longest level plus three steps of the director's ramp (sprints cover ground faster: the levels
// table measures two steps above the plain ramp; one more to spare).
constexpr int kFloor = 32;
constexpr int kPowerUpClear = 20;
constexpr double kLaneS = 0.3, kJumpS = 0.63, kRollS = 0.88;
constexpr double kBandTopSpeeds[] = {13.0, 15.0, 16.5};

struct Row {
    int at;
    int32_t cells[3];
};

std::vector<Row> obstacleRows(const PatternSystem& ps, const PatternSystem::SetItem& p, int offset) {
    const std::vector<int32_t>* lanes[3] = {&p.itemType_Left, &p.itemType_Middle, &p.itemType_Right};
    std::vector<Row> rows;
    for (int s = 0; s < 31; ++s) {
        Row r{offset + s, {}};
        bool any = false;
        for (int l = 0; l < 3; ++l) {
            r.cells[l] = s < int(lanes[l]->size()) ? (*lanes[l])[size_t(s)] : 0;
            any = any || kindOf(ps, r.cells[l]) == Cell::Obstacle;
        }
        if (any) rows.push_back(r);
    }
    return rows;
}

// Seconds the way past a cell keeps the runner busy; negative when a tall block closes the lane.
double busyAt(const PatternSystem& ps, int32_t v) {
    if (kindOf(ps, v) != Cell::Obstacle) return 0;
    const Item* item = ps.item_Pref[size_t(v) - 1]->getComponent<Item>();
    if (item->typeItem == Item::TypeItem::Obstacle_Roll) return kRollS;
    // Low barriers are jumped; the tall block (template 3) closes its lane.
    return v == 3 ? -1 : kJumpS;
}

// The first row none of whose lanes can be reached in time from a way past the row before, or -1.
int unreachableRow(const PatternSystem& ps, const std::vector<Row>& rows, double speed) {
    bool reach[3] = {true, true, true};
    const Row* last = nullptr;
    for (const Row& r : rows) {
        bool now[3];
        for (int b = 0; b < 3; ++b) {
            now[b] = busyAt(ps, r.cells[b]) >= 0;
            if (!last || !now[b]) continue;
            const double gap = (r.at - last->at) / speed;
            bool from = false;
            // Staying in a lane that is empty at this row needs nothing.
            const bool empty = kindOf(ps, r.cells[b]) != Cell::Obstacle;
            for (int a = 0; a < 3; ++a)
                from = from || (reach[a] && ((a == b && empty) ||
                                             gap >= busyAt(ps, last->cells[a]) + kLaneS * std::abs(a - b) - 1e-9));
            now[b] = from;
        }
        if (!now[0] && !now[1] && !now[2]) return r.at;
        std::copy(now, now + 3, reach);
        last = &r;
    }
    return -1;
}

// Power-ups of `p` closer than the clearance to the next obstacle of their lane, in `p` or in the
// floor after it (`next`).
std::vector<std::string> powerUpFaults(const PatternSystem& ps, const PatternSystem::SetItem& p,
                                       const PatternSystem::SetItem& next) {
    const std::vector<int32_t>* lanes[3] = {&p.itemType_Left, &p.itemType_Middle, &p.itemType_Right};
    const std::vector<int32_t>* after[3] = {&next.itemType_Left, &next.itemType_Middle, &next.itemType_Right};
    std::vector<std::string> faults;
    for (int l = 0; l < 3; ++l)
        for (int s = 0; s < int(lanes[l]->size()); ++s) {
            if (kindOf(ps, (*lanes[l])[size_t(s)]) != Cell::PowerUp) continue;
            int nearest = -1;
            for (int t = s + 1; t < int(lanes[l]->size()) && nearest < 0; ++t)
                if (kindOf(ps, (*lanes[l])[size_t(t)]) == Cell::Obstacle) nearest = t;
            for (int t = 0; t < int(after[l]->size()) && nearest < 0; ++t)
                if (kindOf(ps, (*after[l])[size_t(t)]) == Cell::Obstacle) nearest = kFloor + t;
            if (nearest >= 0 && nearest - s < kPowerUpClear)
                faults.push_back("power-up in lane " + std::to_string(l) + " slot " + std::to_string(s) +
                                 ": obstacle " + std::to_string(nearest - s) + " slots later");
        }
    return faults;
}

// The pair rules for `a` followed by `b`: power-up clearance and a reachable lane at every row of
// both floors, at every band's top speed.
std::vector<std::string> pairFaults(const PatternSystem& ps, const PatternSystem::SetItem& a,
                                    const PatternSystem::SetItem& b) {
    std::vector<std::string> faults = powerUpFaults(ps, a, b);
    std::vector<Row> rows = obstacleRows(ps, a, 0);
    for (const Row& r : obstacleRows(ps, b, kFloor)) rows.push_back(r);
    for (double speed : kBandTopSpeeds) {
        const int at = unreachableRow(ps, rows, speed);
        if (at >= 0)
            faults.push_back("no lane reachable at slot " + std::to_string(at) + " at speed " +
                             std::to_string(int(speed * 10)) + "/10");
    }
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

// Any pattern can follow any other (itself included): every ordered pair keeps power-ups clear of
// obstacles and a lane reachable at each band's top speed.
TEST_F(RealStreet, EveryPairOfItemPatternsIsFair) {
    for (size_t i = 0; i < ps->patternItem.size(); ++i)
        for (size_t j = 0; j < ps->patternItem.size(); ++j)
            for (const std::string& fault : pairFaults(*ps, ps->patternItem[i], ps->patternItem[j]))
                ADD_FAILURE() << "patternItem/" << i << " then " << j << ": " << fault;
}

TEST_F(RealStreet, PairRulesCatchEachFault) {
    const std::string empty(31, '.');
    struct Case {
        const char* why;
        const char *left, *middle, *right;    // first floor
        const char *left2, *middle2, *right2; // the floor after it
        std::string fault;                    // expected prefix; empty: fair
    } cases[] = {
        {"a sprint 10 slots before a block in its lane", "..s.........B..................", empty.c_str(),
         empty.c_str(), empty.c_str(), empty.c_str(), empty.c_str(), "power-up in lane 0 slot 2: obstacle 10"},
        {"a sprint near the floor's end, a barrier early on the next floor", empty.c_str(),
         "........................x......", empty.c_str(), empty.c_str(), "......b........................",
         empty.c_str(), "power-up in lane 1 slot 24: obstacle 14"},
        {"a power-up 20 slots before the obstacle is fair", "....j...................B......", empty.c_str(),
         empty.c_str(), empty.c_str(), empty.c_str(), empty.c_str(), ""},
        {"the free lane moves two lanes in 8 slots after a roll", "........r.......B..............",
         "........B.......B..............", "........B.......r..............", empty.c_str(), empty.c_str(),
         empty.c_str(), "no lane reachable at slot 16"},
        {"barrier to barrier in one lane at 8 slots is too quick", "........b.......b..............",
         "........B.......B..............", "........B.......B..............", empty.c_str(), empty.c_str(),
         empty.c_str(), "no lane reachable at slot 16"},
        {"the next floor opens only the lane across from the last roll", "..........................B....",
         "..........................B....", "..........................r....", "....r..........................",
         "....B..........................", "....B..........................", "no lane reachable at slot 36"},
        {"one lane change in 8 slots after a free row is fair", "........B.......B..............",
         "........B......................", "................B..............", empty.c_str(), empty.c_str(),
         empty.c_str(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PatternSystem::SetItem a, b;
        a.itemType_Left = lane(c.left);
        a.itemType_Middle = lane(c.middle);
        a.itemType_Right = lane(c.right);
        b.itemType_Left = lane(c.left2);
        b.itemType_Middle = lane(c.middle2);
        b.itemType_Right = lane(c.right2);
        const auto faults = pairFaults(*ps, a, b);
        if (c.fault.empty()) {
            EXPECT_TRUE(faults.empty()) << faults.front();
            continue;
        }
        const bool found =
            std::any_of(faults.begin(), faults.end(), [&](const std::string& f) { return f.rfind(c.fault, 0) == 0; });
        EXPECT_TRUE(found) << (faults.empty() ? std::string("no fault") : faults.front());
    }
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
