// The street generator: loading of the pools, streaming of the floor ring, building and item
// placement, item recycling and the track reset.
#include "game/track/PatternSystem.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/core/Assert.h"
#include "engine/core/World.h"
#include "game/items/Item.h"
#include "game/track/Building.h"
#include "game/track/ColliderSpawnCheck.h"

namespace game {

// Builds clone pools of buildings, items and floors from authored patterns, then keeps the street
// going by moving the rearmost floor to the far end whenever the runner reaches the marker.
// Loading is a chain of routines, each starting the next: CalAmountItem, CalAmountBuilding,
// InitBuilding, markerSetUp, SetPosStarter. After that WaitCheckFloor, SetPosFloor and AddBuilding
// hand over to one another in a circle. queneFloor is kept rearmost first and is shared by all of
// them. Pattern cells number templates from 1, while pools and buildIndex count from 0.
ENGINE_REGISTER_COMPONENT(PatternSystem);

namespace {

// Occupancy records are shared between the per-floor lists and the queue entries, so they are
// held by shared pointers; this visits such a list as if it held the records themselves.
template <class T> void fieldShared(engine::FieldVisitor& v, const char* name, std::vector<std::shared_ptr<T>>& list) {
    // An existing record is visited in place and not replaced, so its other holder keeps looking
    // at the same object. Entries that the resize adds are null and get a record before they are
    // dereferenced.
    size_t count = list.size();
    if (!v.beginList(name, count)) return;
    list.resize(count);
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i]) list[i] = std::make_shared<T>();
        v.beginElement(i);
        engine::field(v, "", *list[i]);
        v.endElement();
    }
    v.endList();
}

// The single-record form, used by a queue entry for its two slot records. A null pointer gets a
// fresh record first, because the visit dereferences it.
template <class T> void fieldShared(engine::FieldVisitor& v, const char* name, std::shared_ptr<T>& record) {
    if (!record) record = std::make_shared<T>();
    engine::field(v, name, *record);
}

// Number of cells in `cells` holding template number k, for k = 1..counts.size().
void countCells(const std::vector<int32_t>& cells, size_t from, std::vector<int32_t>& counts) {
    // Adds to counts without clearing it, so several lanes can be summed into one tally. Cells
    // before from are skipped, and so are 0 and numbers past the last template. With three
    // templates, cells {0, 2, 2, 5} raise counts by {0, 2, 0}.
    for (size_t s = from; s < cells.size(); ++s) {
        const int32_t v = cells[s];
        if (v >= 1 && size_t(v) <= counts.size()) ++counts[size_t(v) - 1];
    }
}

} // namespace

// ---- Records ----

void PatternSystem::SetBuilding::visit(engine::FieldVisitor& v) {
    engine::field(v, "stateBuilding_Left", stateBuilding_Left);
    engine::field(v, "stateBuilding_Right", stateBuilding_Right);
}

void PatternSystem::SetItem::visit(engine::FieldVisitor& v) {
    engine::field(v, "itemType_Left", itemType_Left);
    engine::field(v, "itemType_Middle", itemType_Middle);
    engine::field(v, "itemType_Right", itemType_Right);
}

void PatternSystem::SetFloatItemType::visit(engine::FieldVisitor& v) { engine::field(v, "item", item); }

void PatternSystem::Item_Type::visit(engine::FieldVisitor& v) { engine::field(v, "itemList", itemList); }

void PatternSystem::Floor::visit(engine::FieldVisitor& v) {
    engine::field(v, "floor_Slot_Left", floor_Slot_Left);
    engine::field(v, "floor_Slot_Right", floor_Slot_Right);
}

void PatternSystem::FloorItemSlot::visit(engine::FieldVisitor& v) {
    engine::field(v, "floor_Slot_Left", floor_Slot_Left);
    engine::field(v, "floor_Slot_Middle", floor_Slot_Middle);
    engine::field(v, "floor_Slot_Right", floor_Slot_Right);
}

// The two slot records are the same objects that floor_Slot and floor_item_Slot hold for this
// floor, which is why they go through fieldShared.
void PatternSystem::QueueFloor::visit(engine::FieldVisitor& v) {
    fieldShared(v, "floorClass", floorClass);
    fieldShared(v, "floorItemSlotClass", floorItemSlotClass);
    engine::field(v, "floorObj", floorObj);
    engine::field(v, "getBuilding", getBuilding);
    engine::field(v, "getItem", getItem);
}

void PatternSystem::SetBuildingAmount::visit(engine::FieldVisitor& v) {
    engine::field(v, "stateBuilding_Left", stateBuilding_Left);
    engine::field(v, "stateBuilding_Right", stateBuilding_Right);
}

void PatternSystem::LevelItem::visit(engine::FieldVisitor& v) {
    engine::field(v, "level", level);
    engine::field(v, "patternItem", patternItem);
}

// ---- Component ----

namespace {
// Authored sizes: the pools are the heaviest pattern times the floor count, so these bounds keep
// every product and allocation small.
constexpr int32_t kMaxFloors = 64;
// The slot limit applies to each lane's position list by itself: two building lanes give at most 2
// * 256 = 512 slots on a floor, three item lanes at most 768.
constexpr size_t kMaxSlots = 256, kMaxTemplates = 256, kMaxPatterns = 4096;
} // namespace

void PatternSystem::visit(engine::FieldVisitor& v) {
    engine::field(v, "defaultPosBuilding_Left", defaultPosBuilding_Left, kMaxSlots);
    engine::field(v, "defaultPosBuilding_Right", defaultPosBuilding_Right, kMaxSlots);
    engine::field(v, "defaultPosItem_Left", defaultPosItem_Left, kMaxSlots);
    engine::field(v, "defaultPosItem_Middle", defaultPosItem_Middle, kMaxSlots);
    engine::field(v, "defaultPosItem_Right", defaultPosItem_Right, kMaxSlots);
    engine::field(v, "building_Pref", building_Pref, kMaxTemplates);
    engine::field(v, "item_Pref", item_Pref, kMaxTemplates);
    engine::field(v, "spawnObj_Pref", spawnObj_Pref);
    engine::field(v, "floor_Pref", floor_Pref);
    engine::field(v, "patternBuilding", patternBuilding, kMaxPatterns);
    engine::field(v, "patternItem", patternItem, kMaxPatterns);
    engine::field(v, "amountBuildingSpawn", amountBuildingSpawn);
    engine::field(v, "amountItemSpawn", amountItemSpawn);
    engine::field(v, "amountFloorSpawn", amountFloorSpawn, 1, kMaxFloors);
    // The spacing must stay above zero. With a spacing of 0 all floors would stand at one z and a
    // recycle would leave the marker under the runner, raising isCollision again on the next
    // update.
    engine::field(v, "nextPosFloor", nextPosFloor, 1.0f, 10000.0f);
    engine::field(v, "loadingComplete", loadingComplete);
    engine::field(v, "loadingPercent", loadingPercent);
    engine::field(v, "building_Obj", building_Obj);
    engine::field(v, "item_Obj", item_Obj);
    engine::field(v, "floor_Obj", floor_Obj);
    engine::field(v, "building_Script", building_Script);
    engine::field(v, "maxAmountBuilding", maxAmountBuilding);
    engine::field(v, "item_Type_Script", item_Type_Script);
    engine::field(v, "amount_Item_Pattern_Left", amount_Item_Pattern_Left);
    engine::field(v, "amount_Item_Pattern_Middle", amount_Item_Pattern_Middle);
    engine::field(v, "amount_Item_Pattern_Right", amount_Item_Pattern_Right);
    engine::field(v, "item_Script_Use", item_Script_Use);
    fieldShared(v, "floor_Slot", floor_Slot);
    fieldShared(v, "floor_item_Slot", floor_item_Slot);
    engine::field(v, "queneFloor", queneFloor);
    engine::field(v, "spawnObj_Obj", spawnObj_Obj);
    engine::field(v, "colSpawnCheck", colSpawnCheck);
    engine::field(v, "randomPattern", randomPattern);
    engine::field(v, "randomItem", randomItem);
    engine::field(v, "posFloorLast", posFloorLast);
    // posStart is where clones are made and where released ones are parked; the two angles face
    // the buildings of the left and right side. The street code reads these three and does not
    // change them.
    engine::field(v, "posStart", posStart);
    engine::field(v, "angleLeft", angleLeft);
    engine::field(v, "angleRight", angleRight);
    engine::field(v, "_itemType", _itemType);
    engine::field(v, "itemTypeMax", itemTypeMax);
    engine::field(v, "_buildingType", _buildingType);
    engine::field(v, "buildTypeMax", buildTypeMax);
}

void PatternSystem::visitStatics(engine::FieldVisitor& v) { engine::field(v, "instance", instance); }

// Puts the world back to normal speed and publishes this component as instance before the loading
// chain begins.
void PatternSystem::start() {
    world().setTimeScale(1);
    instance = this;
    startRoutine("CalAmountItem", CalAmountItem());
}

// ---- Loading ----

void PatternSystem::ConvertPatternToItemTpyeSet() {
    const size_t n = item_Pref.size();
    for (size_t p = 0; p < patternItem.size(); ++p) {
        SetFloatItemType counts;
        counts.item.assign(n, 0);
        _itemType.push_back(std::move(counts));
    }
    // The tallies are appended, so the block for the current patterns is the tail of the list.
    // With 2 older entries and 5 patterns the list holds 7, and first is 7 - 5 = 2.
    const size_t first = _itemType.size() - patternItem.size();
    for (size_t p = 0; p < patternItem.size(); ++p) {
        std::vector<int32_t>& counts = _itemType[first + p].item;
        // All three lanes go into one tally because they draw on the same pool: a template used
        // twice on the left and once on the right needs three items.
        countCells(patternItem[p].itemType_Left, 0, counts);
        countCells(patternItem[p].itemType_Middle, 0, counts);
        countCells(patternItem[p].itemType_Right, 0, counts);
    }
}

// The same tally as for items, over the two building sides. It must run before buildTypeMax is
// computed from _buildingType.
void PatternSystem::ConvertPatternToBuildingTpyeSet() {
    const size_t n = building_Pref.size();
    for (size_t p = 0; p < patternBuilding.size(); ++p) {
        SetFloatItemType counts;
        counts.item.assign(n, 0);
        _buildingType.push_back(std::move(counts));
    }
    const size_t first = _buildingType.size() - patternBuilding.size();
    for (size_t p = 0; p < patternBuilding.size(); ++p) {
        std::vector<int32_t>& counts = _buildingType[first + p].item;
        countCells(patternBuilding[p].stateBuilding_Left, 0, counts);
        countCells(patternBuilding[p].stateBuilding_Right, 0, counts);
    }
}

namespace {
// Takes the largest count of each template separately, not the counts of one heaviest pattern: {2,
// 0, 1} and {1, 3, 0} give {2, 3, 1}. It only raises values, so the caller must hand in zeros of
// the right length.
void maxima(const std::vector<PatternSystem::SetFloatItemType>& perPattern, std::vector<int32_t>& max) {
    for (const auto& p : perPattern)
        for (size_t t = 0; t < max.size() && t < p.item.size(); ++t)
            if (p.item[t] > max[t]) max[t] = p.item[t];
}
} // namespace

// First link of the loading chain. Pool sizes must be known before InitBuilding clones anything,
// so both amount routines run ahead of it. The percentages are fixed milestones, not measured
// progress.
engine::Routine PatternSystem::CalAmountItem() {
    ConvertPatternToItemTpyeSet();
    itemTypeMax = SetFloatItemType{};
    itemTypeMax.item.assign(item_Pref.size(), 0);
    loadingPercent = 1;
    maxima(_itemType, itemTypeMax.item);
    loadingPercent = 3;
    // Enough for four floors that all show the pattern heaviest in a template, plus one.
    amountItemSpawn.assign(itemTypeMax.item.size(), 0);
    // The floor count comes from amountFloorSpawn: a template used at most 3 times in a pattern
    // gets 3 * 5 + 1 = 16 clones with five floors. A template that no pattern uses still gets one.
    for (size_t t = 0; t < amountItemSpawn.size(); ++t) amountItemSpawn[t] = itemTypeMax.item[t] * amountFloorSpawn + 1;
    co_await engine::nextFrame();
    loadingPercent = 5;
    startRoutine("CalAmountBuilding", CalAmountBuilding());
}

// Second link: sizes the building pools by the same formula as the item pools, then starts the
// cloning.
engine::Routine PatternSystem::CalAmountBuilding() {
    ConvertPatternToBuildingTpyeSet();
    buildTypeMax = SetFloatItemType{};
    buildTypeMax.item.assign(building_Pref.size(), 0);
    loadingPercent = 7;
    maxima(_buildingType, buildTypeMax.item);
    loadingPercent = 9;
    amountBuildingSpawn.assign(buildTypeMax.item.size(), 0);
    for (size_t k = 0; k < amountBuildingSpawn.size(); ++k)
        amountBuildingSpawn[k] = buildTypeMax.item[k] * amountFloorSpawn + 1;
    co_await engine::nextFrame();
    loadingPercent = 10;
    startRoutine("InitBuilding", InitBuilding());
}

// Fills the pools in the order buildings, items, floors, and only then sets up the marker. Every
// clone is made at posStart, so unused ones wait there.
engine::Routine PatternSystem::InitBuilding() {
    const glm::quat noRotation(1, 0, 0, 0);
    // One clone per frame, so the progress bar moves while the pools fill.
    for (size_t k = 0; k < amountBuildingSpawn.size(); ++k) {
        // Each clone costs one frame and each template one more: amounts {13, 5} take 13 + 1 + 5 +
        // 1 = 20 frames. A missing template makes no clones but still spends its frames.
        for (int32_t j = 0; j < amountBuildingSpawn[k]; ++j) {
            if (engine::Entity* templ = k < building_Pref.size() ? building_Pref[k].get() : nullptr) {
                engine::Entity* clone = world().clone(*templ, posStart, noRotation);
                clone->setName("Building[" + std::to_string(k) + "][" + std::to_string(j) + "]");
                building_Obj.push_back(clone);
                // A clone without a Building component is kept in building_Obj but not in
                // building_Script, so the two lists need not share indices. Placement works with
                // indices into building_Script.
                if (Building* b = clone->getComponent<Building>()) {
                    // Zero-based, while pattern cells start at 1: a building with buildIndex 2
                    // fits cells that hold 3.
                    b->buildIndex = int32_t(k);
                    building_Script.push_back(b);
                }
            }
            co_await engine::nextFrame();
        }
        co_await engine::nextFrame();
    }
    loadingPercent = 30;
    for (size_t t = 0; t < amountItemSpawn.size(); ++t) {
        // A pool is added even when the template is missing, so the index into item_Type_Script
        // stays equal to the template index. The three lane bounds grow in step for the same
        // reason.
        item_Type_Script.emplace_back();
        item_Type_Script.back().itemList.reserve(size_t(amountItemSpawn[t]));
        amount_Item_Pattern_Left.push_back(0);
        amount_Item_Pattern_Middle.push_back(0);
        amount_Item_Pattern_Right.push_back(0);
        for (int32_t j = 0; j < amountItemSpawn[t]; ++j) {
            if (engine::Entity* templ = t < item_Pref.size() ? item_Pref[t].get() : nullptr) {
                engine::Entity* clone = world().clone(*templ, posStart, noRotation);
                clone->setName("Item[" + std::to_string(t) + "][" + std::to_string(j) + "]");
                item_Obj.push_back(clone);
                // This routine does not set itemID. The item must carry t + 1, because setPosItem
                // asserts it and ReturnItem uses it to find the pool.
                if (Item* item = clone->getComponent<Item>()) item_Type_Script[t].itemList.push_back(item);
            }
            co_await engine::nextFrame();
        }
        co_await engine::nextFrame();
    }
    loadingPercent = 70;
    // Room for every slot, so placing and returning never grow a list during the run.
    const size_t buildingSlots = defaultPosBuilding_Left.size() + defaultPosBuilding_Right.size();
    // One item can stand in each slot, so the sum of the lanes is the most a floor's getItem list
    // can hold.
    const size_t itemSlots = defaultPosItem_Left.size() + defaultPosItem_Middle.size() + defaultPosItem_Right.size();
    queneFloor.reserve(size_t(amountFloorSpawn));
    m_floorInHand.getBuilding.reserve(buildingSlots);
    m_floorInHand.getItem.reserve(itemSlots);
    for (int32_t f = 0; f < amountFloorSpawn; ++f) {
        engine::Entity* clone = nullptr;
        if (engine::Entity* templ = floor_Pref.get()) {
            clone = world().clone(*templ, posStart, noRotation);
            clone->setName("Floor[" + std::to_string(f) + "]");
            floor_Obj.push_back(clone);
        }
        // The flags are sized by the authored positions, not by the patterns. A pattern cell
        // beyond the last position therefore has no slot and stays empty.
        auto slots = std::make_shared<Floor>();
        slots->floor_Slot_Left.assign(defaultPosBuilding_Left.size(), false);
        slots->floor_Slot_Right.assign(defaultPosBuilding_Right.size(), false);
        floor_Slot.push_back(slots);
        auto itemSlotRecord = std::make_shared<FloorItemSlot>();
        itemSlotRecord->floor_Slot_Left.assign(defaultPosItem_Left.size(), false);
        itemSlotRecord->floor_Slot_Middle.assign(defaultPosItem_Middle.size(), false);
        itemSlotRecord->floor_Slot_Right.assign(defaultPosItem_Right.size(), false);
        floor_item_Slot.push_back(itemSlotRecord);
        QueueFloor q;
        // clone is null when there is no floor template. The queue entry is made all the same, and
        // code that uses floorObj tests it first.
        q.floorObj = clone;
        // The queue entry and floor_Slot share one record, so a slot marked through the queue
        // shows in both.
        q.floorClass = slots;
        q.floorItemSlotClass = itemSlotRecord;
        q.getBuilding.reserve(buildingSlots);
        q.getItem.reserve(itemSlots);
        queneFloor.push_back(std::move(q));
        co_await engine::nextFrame();
    }
    loadingPercent = 100;
    // Called last, since it starts the placing of floors, which needs complete pools.
    // loadingPercent already reads 100 here, but loadingComplete waits until SetPosStarter has
    // filled the street.
    markerSetUp();
}

// ---- Floor streaming ----

void PatternSystem::markerSetUp() {
    // Without a marker template there is no detector from here, yet the street is still laid out;
    // WaitCheckFloor then keeps polling and recycles nothing.
    if (engine::Entity* templ = spawnObj_Pref.get()) {
        engine::Entity* marker = world().clone(*templ, posStart, glm::quat(1, 0, 0, 0));
        spawnObj_Obj = marker;
        colSpawnCheck = marker->getComponentInChildren<ColliderSpawnCheck>(true);
        // The detector may sit on a child, so it is told which root to move. Moving the root
        // carries the detector and its offset along.
        if (colSpawnCheck) colSpawnCheck->headParent = marker;
    }
    startRoutine("SetPosStarter", SetPosStarter());
}

// Puts the marker's root on the centre line at the given z, setting x and y to 0. It prefers the
// root the detector knows and falls back to the spawned marker; with neither it does nothing.
void PatternSystem::moveMarkerTo(float z) {
    engine::Entity* root = colSpawnCheck ? colSpawnCheck->headParent.get() : nullptr;
    if (!root) root = spawnObj_Obj.get();
    if (root) root->transform().setPosition(glm::vec3(0, 0, z));
}

// True when the runner has crossed the marker again during a recycle. This works because
// WaitCheckFloor lowers isCollision before the recycle starts, so a raised flag means a new
// crossing. Without a detector it is false, and the work is spread over frames.
bool PatternSystem::recycleOverrun() const {
    const ColliderSpawnCheck* check = colSpawnCheck.get();
    return check && check->isCollision;
}

// Lays out the queue from the front, one floor per frame. With a spacing of 32 and four floors
// they stand at z 32, 64, 96 and 128, posFloorLast becomes 160, and the marker goes to 64.
engine::Routine PatternSystem::SetPosStarter() {
    glm::vec3 pos(0, 0, nextPosFloor);
    for (size_t i = 0; i < floor_Obj.size(); ++i) {
        if (i < queneFloor.size()) {
            // The floor is filled before it is moved: its contents become children with local
            // positions, so they travel with it. The floor is taken from the queue entry, because
            // after some recycles the queue order differs from floor_Obj.
            AddBuildingToFloor(queneFloor[i]);
            if (engine::Entity* f = queneFloor[i].floorObj.get()) f->transform().setPosition(pos);
        }
        pos.z += nextPosFloor;
        co_await engine::nextFrame();
    }
    // The first free z beyond the last floor, where the next recycled floor will go.
    posFloorLast = pos;
    moveMarkerTo(2 * nextPosFloor);
    loadingComplete = true;
    // A crossing during this second is not lost, since the detector leaves isCollision raised
    // until the polling reads it.
    co_await engine::seconds(1);
    startRoutine("WaitCheckFloor", WaitCheckFloor());
    co_await engine::nextFrame();
}

// Polls once a frame and ends as soon as it has started one recycle. AddBuilding starts it again
// when the floor is back in the queue, so two recycles do not overlap.
engine::Routine PatternSystem::WaitCheckFloor() {
    for (;;) {
        ColliderSpawnCheck* check = colSpawnCheck.get();
        if (check && check->isCollision) {
            // Lowered before the recycle begins; otherwise recycleOverrun would take this same
            // crossing for a second one and squeeze all the work into one frame.
            check->isCollision = false;
            startRoutine("SetPosFloor", SetPosFloor());
            co_await engine::nextFrame();
            co_return;
        }
        co_await engine::nextFrame();
    }
}

// Each step looks the rearmost floor up again: the queue is not held across a wait. When the runner
// crosses the marker again before the recycle is done (a slow frame rate at high speed), the rest
// of the recycle runs within that frame so the street never falls behind.
engine::Routine PatternSystem::SetPosFloor() {
    // The marker moves ahead before the clearing starts, for example from 64 to 96. Left where it
    // was, it would be behind the runner and raise isCollision again on the next update, making
    // every recycle look overrun.
    if (engine::Entity* root = colSpawnCheck ? colSpawnCheck->headParent.get() : spawnObj_Obj.get()) {
        moveMarkerTo(root->transform().position().z + nextPosFloor);
        if (colSpawnCheck) colSpawnCheck->nextPos = root->transform().position().z;
    }
    // Each pass normally takes one frame. With 4 building slots a side, 6 item slots a lane, 5
    // items and 3 buildings, clearing takes 4 + 6 + 5 + 3 = 18 frames. The floor stays in place
    // meanwhile.
    for (size_t i = 0; !queneFloor.empty() && i < queneFloor[0].floorClass->floor_Slot_Left.size(); ++i) {
        Floor& slots = *queneFloor[0].floorClass;
        slots.floor_Slot_Left[i] = false;
        if (i < slots.floor_Slot_Right.size()) slots.floor_Slot_Right[i] = false;
        if (!recycleOverrun()) co_await engine::nextFrame();
    }
    for (size_t i = 0; !queneFloor.empty() && i < queneFloor[0].floorItemSlotClass->floor_Slot_Left.size(); ++i) {
        FloorItemSlot& slots = *queneFloor[0].floorItemSlotClass;
        slots.floor_Slot_Left[i] = false;
        if (i < slots.floor_Slot_Middle.size()) slots.floor_Slot_Middle[i] = false;
        if (i < slots.floor_Slot_Right.size()) slots.floor_Slot_Right[i] = false;
        if (!recycleOverrun()) co_await engine::nextFrame();
    }
    // The number of passes is fixed before the loop, and the list is tested again on each pass
    // because it may have changed during the wait.
    const size_t n = queneFloor.empty() ? 0 : queneFloor[0].getItem.size();
    for (size_t k = 0; k < n && !queneFloor.empty() && !queneFloor[0].getItem.empty(); ++k) {
        std::vector<engine::Ref<Item>>& items = queneFloor[0].getItem;
        // The item goes back to its pool before its entry is dropped. A reference to an item that
        // no longer exists is simply dropped.
        if (Item* item = items.front().get()) releaseItem(*item);
        items.erase(items.begin());
        if (!recycleOverrun()) co_await engine::nextFrame();
    }
    const size_t m = queneFloor.empty() ? 0 : queneFloor[0].getBuilding.size();
    for (size_t k = 0; k < m && !queneFloor.empty() && !queneFloor[0].getBuilding.empty(); ++k) {
        std::vector<engine::Ref<Building>>& buildings = queneFloor[0].getBuilding;
        if (Building* b = buildings.front().get()) releaseBuilding(*b);
        buildings.erase(buildings.begin());
        if (!recycleOverrun()) co_await engine::nextFrame();
    }
    // Started only after the releases, so the clones just freed can be used again on this very
    // floor.
    startRoutine("AddBuilding", AddBuilding());
    co_await engine::nextFrame();
}

engine::Routine PatternSystem::AddBuilding() {
    // With no floors there is nothing to refill, and the circle ends here without starting a new
    // watch.
    if (queneFloor.empty()) co_return;
    // The floor leaves the queue while it is refilled; Reset puts it back if it comes meanwhile.
    m_floorInHand = std::move(queneFloor.front());
    // The front entry was moved from and is now hollow, so it is removed in the same step, before
    // any wait lets other code see it.
    queneFloor.erase(queneFloor.begin());
    // The floor is held in a member, not in a local of the routine, so that Reset can still reach
    // it after stopping the routine. The flag says whether the member holds a floor.
    m_hasFloorInHand = true;
    drawPatterns();
    buildingPass(m_floorInHand);
    // Buildings and items are placed in separate frames to spread the cost, unless the runner is
    // already at the marker again.
    if (!recycleOverrun()) co_await engine::nextFrame();
    CheckTypeItemFormAdd(m_floorInHand, 0);
    if (!recycleOverrun()) co_await engine::nextFrame();
    // The floor is moved only once it is filled. Continuing the example, it goes from z 32 to 160,
    // and the next one will go to 192.
    if (engine::Entity* f = m_floorInHand.floorObj.get()) f->transform().setPosition(posFloorLast);
    posFloorLast.z += nextPosFloor;
    // The farthest floor joins at the back, which keeps the queue in order of z with the rearmost
    // floor first.
    queneFloor.push_back(std::move(m_floorInHand));
    m_hasFloorInHand = false;
    startRoutine("WaitCheckFloor", WaitCheckFloor());
    co_await engine::nextFrame();
}

// Clears the whole street within one call, unlike a recycle, and then lays it out afresh. Floors
// stand 32 apart afterwards, whatever spacing was set before. The marker's place at 32 is
// temporary: SetPosStarter moves it to 64 when the floors stand.
void PatternSystem::Reset() {
    nextPosFloor = 32;
    moveMarkerTo(32);
    if (ColliderSpawnCheck* check = colSpawnCheck.get()) {
        if (engine::Entity* root = check->headParent.get()) check->nextPos = root->transform().position().z;
        // A crossing from before the reset must not send the first new floor to the front.
        check->isCollision = false;
    }
    // A refill in progress holds its floor out of the queue: put it back at the front so the reset
    // clears and places all four.
    if (m_hasFloorInHand) {
        queneFloor.insert(queneFloor.begin(), std::move(m_floorInHand));
        m_hasFloorInHand = false;
    }
    for (QueueFloor& f : queneFloor) {
        Floor& slots = *f.floorClass;
        for (size_t i = 0; i < slots.floor_Slot_Left.size(); ++i) {
            slots.floor_Slot_Left[i] = false;
            if (i < slots.floor_Slot_Right.size()) slots.floor_Slot_Right[i] = false;
        }
        // releaseItem changes the item pools but not f.getItem, so the loop can walk the list,
        // which is emptied afterwards. The buildings below follow the same pattern.
        for (const engine::Ref<Item>& ref : f.getItem)
            if (Item* item = ref.get()) releaseItem(*item);
        f.getItem.clear();
        for (const engine::Ref<Building>& ref : f.getBuilding)
            if (Building* b = ref.get()) releaseBuilding(*b);
        f.getBuilding.clear();
        FloorItemSlot& itemSlots = *f.floorItemSlotClass;
        for (size_t i = 0; i < itemSlots.floor_Slot_Left.size(); ++i) {
            itemSlots.floor_Slot_Left[i] = false;
            if (i < itemSlots.floor_Slot_Middle.size()) itemSlots.floor_Slot_Middle[i] = false;
            if (i < itemSlots.floor_Slot_Right.size()) itemSlots.floor_Slot_Right[i] = false;
        }
    }
    posFloorLast.z = 32;
    // Must come before the new start, or it would stop SetPosStarter as well. It also ends a watch
    // or recycle still under way, which would otherwise work on the queue alongside the new
    // layout.
    stopAllRoutines();
    startRoutine("SetPosStarter", SetPosStarter());
}

// ---- Building placement ----

void PatternSystem::drawPatterns() {
    // Buildings and items are drawn independently, so any building pattern can meet any item
    // pattern. With an empty pattern list no index is in range, and the passes return before
    // reading a pattern.
    randomPattern = world().random().range(int32_t(patternBuilding.size()));
    randomItem = world().random().range(int32_t(patternItem.size()));
}

// Fills a floor in one go without waiting, for the first layout. AddBuilding does the same three
// steps with frames in between.
void PatternSystem::AddBuildingToFloor(QueueFloor& floor) {
    drawPatterns();
    buildingPass(floor);
    CheckTypeItemFormAdd(floor, 0);
}

namespace {
// Building passes count free slots per template up to this many templates (content allows as many).
constexpr size_t kCountedTemplates = 256;
} // namespace

void PatternSystem::buildingPass(QueueFloor& floor) {
    if (randomPattern < 0 || size_t(randomPattern) >= patternBuilding.size()) return;
    const SetBuilding& p = patternBuilding[size_t(randomPattern)];
    // Free slots by the template their cell names: a building fits only a free slot naming its own
    // template, so one whose template has none left is skipped, and once no slot is free the pass
    // is over. Placements are the same as trying every building on every slot.
    const size_t templates = building_Pref.size();
    // With more templates than the array can count, the shortcut is switched off and each free
    // building is tried on every slot.
    const bool counted = templates <= kCountedTemplates;
    std::array<uint32_t, kCountedTemplates> open{};
    size_t openTotal = 0;
    if (counted) {
        // Cells {1, 2, 0, 2} with all slots free give one open slot for template 0, two for
        // template 1, and a total of 3. Slots already taken are left out.
        auto countOpen = [&](const std::vector<int32_t>& cells, const std::vector<bool>& slots) {
            for (size_t j = 0; j < cells.size() && j < slots.size(); ++j)
                if (cells[j] >= 1 && size_t(cells[j]) <= templates && !slots[j]) {
                    ++open[size_t(cells[j]) - 1];
                    ++openTotal;
                }
        };
        // Both sides share the counters, since a building may stand on either side.
        countOpen(p.stateBuilding_Left, floor.floorClass->floor_Slot_Left);
        countOpen(p.stateBuilding_Right, floor.floorClass->floor_Slot_Right);
    }
    for (size_t i = 0; i < building_Script.size(); ++i) {
        if (counted && openTotal == 0) break;
        // A building standing on a floor fits no slot.
        const Building* b = building_Script[i].get();
        if (!b || b->buildingActive) continue;
        const int32_t t = b->buildIndex;
        if (t < 0 || size_t(t) >= templates) continue; // names no template: fits nowhere
        if (counted && open[size_t(t)] == 0) continue;
        // All slots are offered, left side first and in ascending order. The first fit sets
        // buildingActive, which makes the later calls refuse the building, so it takes just one
        // slot.
        for (size_t j = 0; j < p.stateBuilding_Left.size(); ++j) CheckAddBuilding_Left(int(i), int(j), floor);
        for (size_t j = 0; j < p.stateBuilding_Right.size(); ++j) CheckAddBuilding_Right(int(i), int(j), floor);
        // The building was free when this pass reached it, so being active now means it was
        // placed, and exactly one open slot of its template is gone.
        if (counted && b->buildingActive) {
            --open[size_t(t)];
            --openTotal;
        }
    }
}

namespace {
// The four tests in order: the cell names template c + 1, the slot is free, the building is free,
// the building is a clone of template c. The slot array is only read for a cell naming a template.
bool buildingFits(int32_t cell, int32_t c, const std::vector<bool>& slots, size_t j, const Building& b) {
    // Cell 3 fits only c = 2. A cell of 0 names no template and fits nothing, as c is not
    // negative. A slot index past the end of the flags counts as taken.
    if (cell != c + 1) return false;
    if (j >= slots.size() || slots[j]) return false;
    if (b.buildingActive) return false;
    return b.buildIndex == c;
}
} // namespace

void PatternSystem::CheckAddBuilding_Left(int i, int j, QueueFloor& floor) {
    // The cast turns a negative randomPattern into a huge number, so this one comparison rejects
    // both ends of the range.
    if (size_t(randomPattern) >= patternBuilding.size() || size_t(i) >= building_Script.size()) return;
    const std::vector<int32_t>& cells = patternBuilding[size_t(randomPattern)].stateBuilding_Left;
    const Building* b = building_Script[size_t(i)].get();
    if (!b || size_t(j) >= cells.size()) return;
    // Only the template the cell names can fit: no need to try the others.
    const int64_t c = int64_t(cells[size_t(j)]) - 1;
    // An empty cell gives c = -1 and stops here. c is 64 bits wide so that subtracting 1 from the
    // smallest 32-bit cell cannot overflow, and the range check makes the cast back exact.
    if (c >= 0 && c < int64_t(building_Pref.size()) &&
        buildingFits(cells[size_t(j)], int32_t(c), floor.floorClass->floor_Slot_Left, size_t(j), *b))
        SetPosBuilding_Left(i, j, floor);
}

// The mirror of the left check: it reads the right cells and right flags, and a change to one
// usually belongs in both.
void PatternSystem::CheckAddBuilding_Right(int i, int j, QueueFloor& floor) {
    if (size_t(randomPattern) >= patternBuilding.size() || size_t(i) >= building_Script.size()) return;
    const std::vector<int32_t>& cells = patternBuilding[size_t(randomPattern)].stateBuilding_Right;
    const Building* b = building_Script[size_t(i)].get();
    if (!b || size_t(j) >= cells.size()) return;
    // Only the template the cell names can fit: no need to try the others.
    const int64_t c = int64_t(cells[size_t(j)]) - 1;
    if (c >= 0 && c < int64_t(building_Pref.size()) &&
        buildingFits(cells[size_t(j)], int32_t(c), floor.floorClass->floor_Slot_Right, size_t(j), *b))
        SetPosBuilding_Right(i, j, floor);
}

void PatternSystem::SetPosBuilding_Left(int i, int j, QueueFloor& floor) {
    Building* b = building_Script[size_t(i)].get();
    if (!b) return;
    ENGINE_ASSERT(!b->buildingActive, "a building handed out stands parked, on no floor");
    // The parent is set first, because the slot position that follows is local to the floor.
    b->entity().setParent(floor.floorObj.get());
    if (size_t(j) < defaultPosBuilding_Left.size()) b->transform().setLocalPosition(defaultPosBuilding_Left[size_t(j)]);
    b->transform().setEulerAngles(angleLeft);
    // The active flag, the slot flag and the floor's list change together. The active flag keeps
    // later passes off this building, the slot flag keeps others off the slot, and the list is how
    // the recycle finds the building again.
    b->buildingActive = true;
    floor.floorClass->floor_Slot_Left[size_t(j)] = true;
    floor.getBuilding.push_back(b);
}

// As on the left, with the right side's positions, flags and angle.
void PatternSystem::SetPosBuilding_Right(int i, int j, QueueFloor& floor) {
    Building* b = building_Script[size_t(i)].get();
    if (!b) return;
    ENGINE_ASSERT(!b->buildingActive, "a building handed out stands parked, on no floor");
    b->entity().setParent(floor.floorObj.get());
    if (size_t(j) < defaultPosBuilding_Right.size())
        b->transform().setLocalPosition(defaultPosBuilding_Right[size_t(j)]);
    b->transform().setEulerAngles(angleRight);
    b->buildingActive = true;
    floor.floorClass->floor_Slot_Right[size_t(j)] = true;
    floor.getBuilding.push_back(b);
}

// Parks the building away from its floor, detached first so that later moves of the floor do not
// carry it along. The slot flag and the floor's list are the caller's to clear. No pool return is
// needed, as building_Script keeps placed buildings too.
void PatternSystem::releaseBuilding(Building& b) {
    b.entity().setParent(nullptr);
    b.transform().setPosition(posStart);
    b.buildingActive = false;
}

// ---- Item placement and recycling ----

void PatternSystem::CheckTypeItemFormAdd(QueueFloor& floor, int i) {
    // The parameter i is the first left cell to count; both callers pass 0. Counts add up over
    // floors until an item is released: left cells {2, 0, 2} raise the left bound of type 2 to 2,
    // and the same pattern on the next floor makes it 4.
    if (randomItem < 0 || size_t(randomItem) >= patternItem.size()) return;
    const SetItem& p = patternItem[size_t(randomItem)];
    // Count first, so each lane's scan bound covers the cells about to be placed.
    countCells(p.itemType_Left, size_t(i < 0 ? 0 : i), amount_Item_Pattern_Left);
    countCells(p.itemType_Middle, 0, amount_Item_Pattern_Middle);
    countCells(p.itemType_Right, 0, amount_Item_Pattern_Right);
    // Left lane, then middle, then right, slots ascending: when a free list runs short, the later
    // slots in this order go without.
    const int n = int(amountItemSpawn.size());
    // Cells number item types from 1 to n. 0 and larger numbers leave the slot empty.
    for (size_t s = 0; s < p.itemType_Left.size(); ++s)
        if (p.itemType_Left[s] >= 1 && p.itemType_Left[s] <= n) AddItemWihtType_Left(floor, int(s), p.itemType_Left[s]);
    for (size_t s = 0; s < p.itemType_Middle.size(); ++s)
        if (p.itemType_Middle[s] >= 1 && p.itemType_Middle[s] <= n)
            AddItemWihtType_Middle(floor, int(s), p.itemType_Middle[s]);
    for (size_t s = 0; s < p.itemType_Right.size(); ++s)
        if (p.itemType_Right[s] >= 1 && p.itemType_Right[s] <= n)
            AddItemWihtType_Right(floor, int(s), p.itemType_Right[s]);
}

void PatternSystem::addItem(QueueFloor& floor, int s, int k, const std::vector<int32_t>& cells,
                            std::vector<int32_t>& bounds, std::vector<bool>& slots,
                            const std::vector<glm::vec3>& positions) {
    // Puts one item of type k into slot s of a lane. The cells, bounds, flags and positions must
    // belong to the same lane, since s indexes three of them.
    if (s < 0 || size_t(s) >= cells.size() || cells[size_t(s)] != k) return;
    const size_t t = size_t(k - 1);
    if (k < 1 || t >= item_Type_Script.size() || t >= bounds.size()) return;
    const std::vector<engine::Ref<Item>>& list = item_Type_Script[t].itemList;
    const int32_t bound = bounds[t];
    // Looks for the first free item among the first bound entries. Items handed out leave the
    // pool, so index 0 normally fits. With a bound of 4 and a pool of 2, indices 2 and 3 are
    // skipped; if nothing is free, the slot stays empty.
    for (int32_t idx = 0; idx < bound; ++idx) {
        if (size_t(idx) >= list.size()) continue;
        const Item* x = list[size_t(idx)].get();
        if (!x || x->itemActive) continue;
        // A taken or missing slot ends the search, as no other item could go there either.
        if (size_t(s) >= slots.size() || slots[size_t(s)]) return;
        setPosItem(s, int(t), idx, floor, slots, positions);
        return; // the slot is taken now: the rest of the scan could place nothing
    }
}

void PatternSystem::AddItemWihtType_Left(QueueFloor& floor, int slotIndex, int type) {
    // Like its two siblings, it only picks the lane's data for addItem. The pattern is the one
    // drawn last, so drawPatterns must have run for this floor.
    if (size_t(randomItem) >= patternItem.size()) return;
    addItem(floor, slotIndex, type, patternItem[size_t(randomItem)].itemType_Left, amount_Item_Pattern_Left,
            floor.floorItemSlotClass->floor_Slot_Left, defaultPosItem_Left);
}

void PatternSystem::AddItemWihtType_Middle(QueueFloor& floor, int slotIndex, int type) {
    if (size_t(randomItem) >= patternItem.size()) return;
    addItem(floor, slotIndex, type, patternItem[size_t(randomItem)].itemType_Middle, amount_Item_Pattern_Middle,
            floor.floorItemSlotClass->floor_Slot_Middle, defaultPosItem_Middle);
}

void PatternSystem::AddItemWihtType_Right(QueueFloor& floor, int slotIndex, int type) {
    if (size_t(randomItem) >= patternItem.size()) return;
    addItem(floor, slotIndex, type, patternItem[size_t(randomItem)].itemType_Right, amount_Item_Pattern_Right,
            floor.floorItemSlotClass->floor_Slot_Right, defaultPosItem_Right);
}

void PatternSystem::setPosItem(int s, int t, int idx, QueueFloor& floor, std::vector<bool>& slots,
                               const std::vector<glm::vec3>& positions) {
    // s is the slot, t the zero-based type and idx the place in that type's pool. Everything is
    // checked before the first change, so a bad index leaves the floor and the pool untouched.
    if (t < 0 || size_t(t) >= item_Type_Script.size()) return;
    std::vector<engine::Ref<Item>>& list = item_Type_Script[size_t(t)].itemList;
    if (idx < 0 || size_t(idx) >= list.size() || s < 0 || size_t(s) >= slots.size()) return;
    Item* x = list[size_t(idx)].get();
    if (!x) return;
    ENGINE_ASSERT(!x->itemActive && x->itemID == t + 1, "an item handed out is a parked one of its own pool");
    x->entity().setParent(floor.floorObj.get());
    if (size_t(s) < positions.size()) x->transform().setLocalPosition(positions[size_t(s)]);
    x->itemActive = true;
    slots[size_t(s)] = true;
    // From here the floor's list is what leads back to the item: the recycle and Reset release the
    // items they find there.
    floor.getItem.push_back(x);
    // Taking the item out keeps the pool to parked ones, so it cannot be handed out twice. The
    // later entries move down one place, which makes any index the caller still holds stale.
    list.erase(list.begin() + idx);
}

// Here i is the slot, j the zero-based type and countItem the index into that type's pool, in the
// order setPosItem expects.
void PatternSystem::SetPosItem_Left_For_Type(int i, int j, int countItem, QueueFloor& floor) {
    setPosItem(i, j, countItem, floor, floor.floorItemSlotClass->floor_Slot_Left, defaultPosItem_Left);
}

void PatternSystem::SetPosItem_Middle_For_Type(int i, int j, int countItem, QueueFloor& floor) {
    setPosItem(i, j, countItem, floor, floor.floorItemSlotClass->floor_Slot_Middle, defaultPosItem_Middle);
}

void PatternSystem::SetPosItem_Right_For_Type(int i, int j, int countItem, QueueFloor& floor) {
    setPosItem(i, j, countItem, floor, floor.floorItemSlotClass->floor_Slot_Right, defaultPosItem_Right);
}

void PatternSystem::releaseItem(Item& item) {
    // A coin the magnet is still pulling would otherwise be dragged away from its next slot.
    item.stopAllRoutines();
    item.useAbsorb = false;
    // Must be lowered before ReturnItemWithType below, because ReturnItem asserts that the item is
    // parked.
    item.itemActive = false;
    item.entity().setParent(nullptr);
    item.transform().setPosition(posStart);
    ReturnItemWithType(item);
}

void PatternSystem::ReturnItemWithType(Item& _item) {
    // Offers the item to each type, and only the pool matching its itemID takes it. An item whose
    // id lies outside 1 to the number of types goes into no pool.
    for (int id = 1; id <= int(amountItemSpawn.size()); ++id) ReturnItem(_item, id);
    // Every return also zeroes the scan bounds of all types and lanes. They are counted anew
    // before the next placement, so after a recycle that released items they cover just the new
    // pattern.
    for (size_t x = 0; x < amount_Item_Pattern_Right.size(); ++x) {
        if (x < amount_Item_Pattern_Left.size()) amount_Item_Pattern_Left[x] = 0;
        if (x < amount_Item_Pattern_Middle.size()) amount_Item_Pattern_Middle[x] = 0;
        amount_Item_Pattern_Right[x] = 0;
    }
}

void PatternSystem::ReturnItem(Item& _item, int itemID) {
    // Ids start at 1, so id 3 belongs to the list at index 2.
    if (_item.itemID != itemID || itemID < 1 || size_t(itemID) > item_Type_Script.size()) return;
    std::vector<engine::Ref<Item>>& list = item_Type_Script[size_t(itemID) - 1].itemList;
    ENGINE_ASSERT(!_item.itemActive, "a returned item is parked");
    ENGINE_ASSERT(std::none_of(list.begin(), list.end(), [&](const engine::Ref<Item>& r) { return r.get() == &_item; }),
                  "an item is returned to its pool twice");
    // Returned items join at the back while addItem searches from the front, so the clones of a
    // type take turns.
    list.push_back(&_item);
}

} // namespace game
