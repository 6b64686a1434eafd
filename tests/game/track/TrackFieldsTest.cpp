// The reflected names of the track components and their records (the keys of content files and
// traces), their defaults, and a write-read-write round trip of a loaded street.
#include <gtest/gtest.h>

#include "support/FieldRoundTrip.h"

#include "engine/content/JsonFields.h"
#include "engine/core/World.h"
#include "game/items/Item.h"
#include "game/track/Building.h"
#include "game/track/ColliderSpawnCheck.h"
#include "game/track/PatternSystem.h"

using game::Building;
using game::ColliderSpawnCheck;
using game::PatternSystem;
using lrtest::Names;
using lrtest::namesOf;
using lrtest::staticsOf;
using Json = nlohmann::ordered_json;

namespace {

// Goes through the ordered_json in insertion order, so callers check the order of keys as well as
// their spelling; a sorting JSON type would hide a reordering.
Names keysOf(const Json& j) {
    Names out;
    for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
    return out;
}

} // namespace

// The lists are compared whole, so adding, renaming, removing or moving a reflected field fails
// here until its list is updated to match.
TEST(TrackFields, NamesInDeclarationOrder) {
    PatternSystem ps;
    // clang-format off
    EXPECT_EQ(namesOf(ps),
              (Names{"defaultPosBuilding_Left", "defaultPosBuilding_Right", "defaultPosItem_Left", "defaultPosItem_Middle",
                     "defaultPosItem_Right", "building_Pref", "item_Pref", "spawnObj_Pref", "floor_Pref",
                     "patternBuilding", "patternItem", "amountBuildingSpawn", "amountItemSpawn", "amountFloorSpawn",
                     "nextPosFloor", "loadingComplete", "loadingPercent", "building_Obj", "item_Obj", "floor_Obj",
                     "building_Script", "maxAmountBuilding", "item_Type_Script", "amount_Item_Pattern_Left",
                     "amount_Item_Pattern_Middle", "amount_Item_Pattern_Right", "item_Script_Use", "floor_Slot",
                     "floor_item_Slot", "queneFloor", "spawnObj_Obj", "colSpawnCheck", "randomPattern", "randomItem",
                     "posFloorLast", "posStart", "angleLeft", "angleRight", "_itemType", "itemTypeMax",
                     "_buildingType", "buildTypeMax"}));
    // clang-format on
    EXPECT_EQ(staticsOf<PatternSystem>(), Names{"instance"});
    Building b;
    EXPECT_EQ(namesOf(b), (Names{"buildingActive", "buildIndex"}));
    // Statics are asked for by type alone and listed apart from the fields, which is why
    // "instance" is absent from the list of names above.
    EXPECT_EQ(staticsOf<Building>(), Names{"instance"});
    ColliderSpawnCheck c;
    EXPECT_EQ(namesOf(c), (Names{"isCollision", "headParent", "nameColliderHit", "checkByName", "checkByTag", "nextPos",
                                 "player"}));
}

TEST(TrackFields, DefaultsAtConstruction) {
    // Built on the stack with no World or entity, so these values come from construction alone and
    // not from loading.
    PatternSystem ps;
    EXPECT_EQ(ps.amountFloorSpawn, 4);
    EXPECT_EQ(ps.nextPosFloor, 32.0f);
    EXPECT_FALSE(ps.loadingComplete);
    EXPECT_EQ(ps.loadingPercent, 0.0f);
    EXPECT_EQ(ps.posStart, glm::vec3(-100, -100, -100));
    EXPECT_EQ(ps.angleLeft, glm::vec3(0, 180, 0));
    EXPECT_EQ(ps.angleRight, glm::vec3(0, 0, 0));
    EXPECT_EQ(ps.posFloorLast, glm::vec3(0, 0, 0));
    // Fresh patterns have 8 empty cells a side and 31 a lane.
    EXPECT_EQ(PatternSystem::SetBuilding{}.stateBuilding_Left, std::vector<int32_t>(8, 0));
    EXPECT_EQ(PatternSystem::SetItem{}.itemType_Middle, std::vector<int32_t>(31, 0));
    EXPECT_EQ(PatternSystem::SetBuildingAmount{}.stateBuilding_Right, std::vector<int32_t>(4, 0));
    EXPECT_EQ(PatternSystem::LevelItem{}.level, "Pattern");
    // The Null argument only selects the enum by its type; the count covers the whole enum.
    EXPECT_EQ(enumInfo(PatternSystem::StateBuilding::Null).count, 5);
}

TEST(TrackFields, ALoadedStreetRoundTrips) {
    engine::World world;
    auto* ps = world.createEntity("Track")->addComponent<PatternSystem>();
    // Two building positions a side, at z = 2 and 6. The building pattern further down has two
    // cells a side to match, in place of the default eight.
    for (int j = 0; j < 2; ++j) {
        ps->defaultPosBuilding_Left.push_back({-7, 0, 2 + 4.0f * j});
        ps->defaultPosBuilding_Right.push_back({7, 0, 2 + 4.0f * j});
    }
    // Three item positions a lane, at z = 0.5, 1.5 and 2.5, matched by three cells a lane in the
    // item pattern.
    for (int s = 0; s < 3; ++s) {
        ps->defaultPosItem_Left.push_back({-1.8f, 0, 0.5f + s});
        ps->defaultPosItem_Middle.push_back({0, 0, 0.5f + s});
        ps->defaultPosItem_Right.push_back({1.8f, 0, 0.5f + s});
    }
    engine::Entity* bt = world.createTemplate("Tower");
    bt->addComponent<Building>();
    ps->building_Pref.push_back(bt);
    engine::Entity* it = world.createTemplate("Coin");
    it->addComponent<game::Item>()->itemID = 1;
    ps->item_Pref.push_back(it);
    engine::Entity* marker = world.createTemplate("Marker");
    marker->addComponent<ColliderSpawnCheck>();
    ps->spawnObj_Pref = marker;
    ps->floor_Pref = world.createTemplate("FloorTemplate");
    PatternSystem::SetBuilding b;
    b.stateBuilding_Left = {1, 0};
    b.stateBuilding_Right = {1, 1};
    ps->patternBuilding.push_back(b);
    PatternSystem::SetItem p;
    p.itemType_Left = {1, 0, 0};
    p.itemType_Middle = {0, 1, 0};
    p.itemType_Right = {0, 0, 0};
    ps->patternItem.push_back(p);
    // Stepping the world drives the loading, so the prefabs, positions and patterns are filled in
    // first. The cap of 200 steps, about 3.3 simulated seconds, turns a load that never completes
    // into a failure instead of a hang.
    for (int i = 0; i < 200 && !ps->loadingComplete; ++i) world.step(1.0 / 60);
    // ASSERT rather than EXPECT, because the checks below index into arrays that loading fills.
    ASSERT_TRUE(ps->loadingComplete);

    // Turns a written name back into an entity. Live entities are tried before templates, so a
    // live one wins if both share a name; "Tower" can still be found as a template.
    auto resolve = [&world](const std::string& name) -> engine::Entity* {
        if (engine::Entity* e = world.findByName(name)) return e;
        return world.findTemplate(name);
    };
    Json first, second;
    engine::JsonFieldWriter w1(world, first);
    ps->visit(w1);
    // The copy belongs to no entity and is filled only by the reader. It is declared after the
    // world, so it is destroyed before the entities its handles refer to.
    PatternSystem copy;
    engine::JsonFieldReader r(first, "test", "", world, resolve);
    copy.visit(r);
    r.finish();
    engine::JsonFieldWriter w2(world, second);
    copy.visit(w2);
    // Comparing the text also compares key order. A value lost or changed while reading makes the
    // second dump differ from the first.
    EXPECT_EQ(first.dump(), second.dump());

    // Handles appear as entity names, records with their own keys.
    EXPECT_EQ(first["floor_Obj"][3], "Floor[3]");
    EXPECT_EQ(first["colSpawnCheck"], "Marker");
    EXPECT_EQ(first["building_Pref"][0], "Tower");
    const Json& q = first["queneFloor"][0];
    EXPECT_EQ(keysOf(q), (Names{"floorClass", "floorItemSlotClass", "floorObj", "getBuilding", "getItem"}));
    EXPECT_EQ(keysOf(q["floorItemSlotClass"]), (Names{"floor_Slot_Left", "floor_Slot_Middle", "floor_Slot_Right"}));
    // This compares written content, not identity: the shared record is written out in full in
    // both places.
    EXPECT_EQ(q["floorClass"], first["floor_Slot"][0]) << "a queue entry shares its floor's occupancy record";
    EXPECT_EQ(q["getItem"][0], "Item[0][0]");
    // A record with a single field is still written as an object with its key, not collapsed to
    // the bare value.
    EXPECT_EQ(keysOf(first["item_Type_Script"][0]), Names{"itemList"});
    EXPECT_EQ(keysOf(first["itemTypeMax"]), Names{"item"});
    // Parsing "[13]" gives an array, so the length is checked too: one entry, as in building_Pref.
    // The three pattern cells set to 1, times the default four floors, make 12; the expected value
    // is one higher.
    EXPECT_EQ(first["amountBuildingSpawn"], Json::parse("[13]"));
}
