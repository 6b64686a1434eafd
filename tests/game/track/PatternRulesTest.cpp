// The authored street: every item pattern of the real run scene, and every pair of them, passes the
// fairness rules of tools/track_patterns.py with the kinds the game's item table gives its
// templates, and the tables pass the content check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "engine/content/ContentLoader.h"
#include "engine/core/World.h"
#include "game/items/Item.h"
#include "game/items/ItemKinds.h"
#include "game/track/PatternSystem.h"
#include "support/RunExe.h"

using game::Item;
using game::PatternSystem;

namespace {

// The street's item kinds as the game's table gives them, by item template number (1-based, as the
// patterns name them): the kinds the pattern tool's rules read.
std::string kindsJson(const PatternSystem& ps) {
    std::string out;
    for (size_t v = 1; v <= ps.item_Pref.size(); ++v) {
        const engine::Entity* t = ps.item_Pref[v - 1].get();
        const Item* item = t ? t->getComponent<Item>() : nullptr;
        const game::ItemRole role = item ? game::itemKind(item->typeItem).role : game::ItemRole::None;
        const game::ItemPass pass = item ? game::passOf(*item) : game::ItemPass::None;
        out += (out.empty() ? "" : ", ") + ("\"" + std::to_string(v) + "\": {\"role\": \"") + game::roleName(role) +
               "\", \"pass\": \"" + game::passName(pass) + "\"}";
    }
    return "{" + out + "}";
}

std::string laneJson(const std::vector<int32_t>& lane) {
    std::string out;
    for (int32_t v : lane) out += (out.empty() ? "" : ",") + std::to_string(v);
    return "[" + out + "]";
}

struct Named {
    std::string name;
    PatternSystem::SetItem pattern;
};

struct ToolResult {
    int code = -1;
    std::string out;
};

// Runs the fairness rules of tools/track_patterns.py (their one source) over these patterns, any
// of which may follow any other, with the given item kinds.
ToolResult checkWithTool(const std::string& kinds, const std::vector<Named>& patterns) {
    std::string doc = "{\"kinds\": " + kinds + ", \"patterns\": [";
    for (size_t i = 0; i < patterns.size(); ++i) {
        const PatternSystem::SetItem& p = patterns[i].pattern;
        doc += (i ? ", " : "") + ("{\"name\": \"" + patterns[i].name + "\", \"lanes\": [") + laneJson(p.itemType_Left) +
               ", " + laneJson(p.itemType_Middle) + ", " + laneJson(p.itemType_Right) + "]}";
    }
    doc += "]}\n";
    const std::string in = lrtest::tempPath("patterns.json"), out = lrtest::tempPath("tool.txt");
    std::ofstream(in) << doc;
    const std::string cmd =
        "python3 '" LR_SOURCE_DIR "/tools/track_patterns.py' --check '" + in + "' >'" + out + "' 2>&1";
    const int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128, lrtest::slurp(out)};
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

// Any pattern can follow any other (itself included): the tool checks each pattern and every
// ordered pair, at each level band's top speed.
TEST_F(RealStreet, EveryItemPatternAndPairIsFair) {
    std::vector<Named> all;
    bool breather = false;
    for (size_t i = 0; i < ps->patternItem.size(); ++i) {
        const PatternSystem::SetItem& p = ps->patternItem[i];
        all.push_back({"patternItem/" + std::to_string(i), p});
        auto empty = [](const std::vector<int32_t>& lane) {
            return std::all_of(lane.begin(), lane.end(), [](int v) { return v == 0; });
        };
        breather = breather || (empty(p.itemType_Left) && empty(p.itemType_Middle) && empty(p.itemType_Right));
    }
    EXPECT_TRUE(breather) << "no empty pattern to catch a breath";
    const ToolResult r = checkWithTool(kindsJson(*ps), all);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, std::to_string(all.size()) + " item patterns are fair\n");
}

// The check above is only worth something if each rule bites, and if the tool's legend of the
// templates cannot drift from the game's table.
TEST_F(RealStreet, FairnessRulesCatchEachFault) {
    const std::string empty(31, '.');
    struct Case {
        const char* why;
        const char *left, *middle, *right;    // first floor
        const char *left2, *middle2, *right2; // the floor after it; null: one floor only
        std::string fault;                    // a line of the tool's report; empty: fair
    } cases[] = {
        {"obstacle too near the floor's start", "...b...........................", empty.c_str(), empty.c_str(),
         nullptr, nullptr, nullptr, "first: obstacle in slot 3 (only 4..26)"},
        {"obstacle too near the floor's end", empty.c_str(), "...........................B...", empty.c_str(), nullptr,
         nullptr, nullptr, "first: obstacle in slot 27 (only 4..26)"},
        {"rows 7 apart", "......b........................", ".............r.................", empty.c_str(), nullptr,
         nullptr, nullptr, "first: obstacle rows 6 and 13 are closer than 8 slots"},
        {"all three lanes closed", "..........b....................", "..........B....................",
         "..........r....................", nullptr, nullptr, nullptr,
         "first: no lane free of obstacles around slot 7"},
        {"two power-ups", "....j..........................", empty.c_str(), "..........m....................", nullptr,
         nullptr, nullptr, "first: more than one power-up"},
        {"36 items", "cccccccccccccccccccccccccccc...", "cccccccc.......................", empty.c_str(), nullptr,
         nullptr, nullptr, "first: more than 35 items"},
        {"a sprint 10 slots before a block in its lane", "..s.........B..................", empty.c_str(),
         empty.c_str(), empty.c_str(), empty.c_str(), empty.c_str(),
         "first: power-up in lane 0 slot 2 has an obstacle 10 slots later (needs 20)"},
        {"a sprint near the floor's end, a barrier early on the next floor", empty.c_str(),
         "........................x......", empty.c_str(), empty.c_str(), "......b........................",
         empty.c_str(), "first: power-up in lane 1 slot 24 has an obstacle 14 slots later (needs 20)"},
        {"a power-up 20 slots before the obstacle is fair", "....j...................B......", empty.c_str(),
         empty.c_str(), empty.c_str(), empty.c_str(), empty.c_str(), ""},
        {"the free lane moves two lanes in 8 slots after a roll", "........r.......B..............",
         "........B.......B..............", "........B.......r..............", nullptr, nullptr, nullptr,
         "first: at 13 (levels 1-20) no lane past slot 16 can be reached in time"},
        {"barrier to barrier in one lane at 8 slots is too quick", "........b.......b..............",
         "........B.......B..............", "........B.......B..............", nullptr, nullptr, nullptr,
         "first: at 13 (levels 1-20) no lane past slot 16 can be reached in time"},
        {"the next floor opens only the lane across from the last roll", "..........................B....",
         "..........................B....", "..........................r....", "....r..........................",
         "....B..........................", "....B..........................",
         "first then second: at 13 (levels 1-20) no lane past slot 4 of the second can be reached in time"},
        {"one lane change in 8 slots after a free row is fair", "........B.......B..............",
         "........B......................", "................B..............", empty.c_str(), empty.c_str(),
         empty.c_str(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<Named> patterns(1);
        patterns[0] = {"first", {}};
        patterns[0].pattern.itemType_Left = lane(c.left);
        patterns[0].pattern.itemType_Middle = lane(c.middle);
        patterns[0].pattern.itemType_Right = lane(c.right);
        if (c.left2) {
            patterns.push_back({"second", {}});
            patterns[1].pattern.itemType_Left = lane(c.left2);
            patterns[1].pattern.itemType_Middle = lane(c.middle2);
            patterns[1].pattern.itemType_Right = lane(c.right2);
        }
        const ToolResult r = checkWithTool(kindsJson(*ps), patterns);
        if (c.fault.empty()) {
            EXPECT_EQ(r.code, 0) << r.out;
            continue;
        }
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.out.find(c.fault + "\n"), std::string::npos) << r.out;
    }

    // A template the game's table passes otherwise than the tool's legend says.
    std::string kinds = kindsJson(*ps);
    const std::string block = "\"3\": {\"role\": \"obstacle\", \"pass\": \"lane\"}";
    ASSERT_NE(kinds.find(block), std::string::npos) << kinds;
    kinds.replace(kinds.find(block), block.size(), "\"3\": {\"role\": \"obstacle\", \"pass\": \"jump\"}");
    const ToolResult r = checkWithTool(kinds, {});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("item template 3: the game says obstacle/jump, the legend says obstacle/lane\n"),
              std::string::npos)
        << r.out;
}
