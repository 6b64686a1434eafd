// The street generator's content check: the pattern tables, slot lists and templates agree before
// a scene that holds the generator is accepted.
#include "game/track/PatternSystem.h"

#include <string>

#include "engine/core/World.h"
#include "game/items/Item.h"
#include "game/track/Building.h"
#include "game/track/ColliderSpawnCheck.h"

namespace game {

namespace {

// Checks a generator's authored tables before its scene is accepted, stopping at the first fault
// with one line in error that opens with a JSON pointer. validatePatterns goes from coarse to
// fine: both pattern tables hold something, slot lists match in length, cells fit those lists, and
// then the templates carry their components. checkCells takes the slot and template counts
// gathered earlier, and cellPointer turns a position into text such as
// "/patternItem/3/itemType_Left/40". The component is only read, and error keeps its old content
// when everything passes.
std::string cellPointer(const char* table, size_t pattern, const char* side, size_t cell) {
    return "/" + std::string(table) + "/" + std::to_string(pattern) + "/" + side + "/" + std::to_string(cell);
}

// A cell naming a template at an index past the slot list would mark a slot that does not exist.
bool checkCells(const std::vector<int32_t>& cells, size_t templates, size_t slots, const char* table, size_t pattern,
                const char* side, const char* slotWord, std::string& error) {
    // A side or lane may hold more cells than there are slots, as long as the surplus cells name
    // no template. With 31 slots and 5 templates, a 2 in cell 31 fails, while a 0 or a 6 there
    // passes.
    for (size_t s = 0; s < cells.size(); ++s) {
        const int32_t v = cells[s];
        // Template numbers start at 1, so zero and negative cells are empty at any index. Testing
        // v >= 1 first also keeps a negative value from turning into a huge size_t in the next
        // comparison.
        if (v >= 1 && size_t(v) <= templates && s >= slots) {
            error = cellPointer(table, pattern, side, s) + ": index " + std::to_string(s) + " is beyond the " +
                    std::to_string(slots) + " " + slotWord;
            return false;
        }
    }
    return true;
}

} // namespace

bool PatternSystem::validatePatterns(const PatternSystem& ps, std::string& error) {
    if (ps.patternBuilding.empty()) {
        error = "/patternBuilding: at least one building pattern is needed";
        return false;
    }
    if (ps.patternItem.empty()) {
        error = "/patternItem: at least one item pattern is needed";
        return false;
    }
    // The left side's length stands for both sides in the cell checks below, which is valid only
    // because a right list of another length is refused here.
    const size_t buildingSlots = ps.defaultPosBuilding_Left.size();
    if (ps.defaultPosBuilding_Right.size() != buildingSlots) {
        error = "/defaultPosBuilding_Right: " + std::to_string(ps.defaultPosBuilding_Right.size()) +
                " building slots, but the left side has " + std::to_string(buildingSlots);
        return false;
    }
    // The left lane sets the length in the same way, and the other two lanes are each compared
    // with it, so one count serves all three.
    const size_t itemSlots = ps.defaultPosItem_Left.size();
    if (ps.defaultPosItem_Middle.size() != itemSlots) {
        error = "/defaultPosItem_Middle: " + std::to_string(ps.defaultPosItem_Middle.size()) +
                " item slots, but the left lane has " + std::to_string(itemSlots);
        return false;
    }
    if (ps.defaultPosItem_Right.size() != itemSlots) {
        error = "/defaultPosItem_Right: " + std::to_string(ps.defaultPosItem_Right.size()) +
                " item slots, but the left lane has " + std::to_string(itemSlots);
        return false;
    }
    const size_t buildings = ps.building_Pref.size();
    const size_t items = ps.item_Pref.size();
    for (size_t p = 0; p < ps.patternBuilding.size(); ++p) {
        const SetBuilding& b = ps.patternBuilding[p];
        // The || chain stops at the first side that fails. The other side is then not checked, so
        // its fault cannot overwrite the message already in error.
        if (!checkCells(b.stateBuilding_Left, buildings, buildingSlots, "patternBuilding", p, "stateBuilding_Left",
                        "building slots of the side", error) ||
            !checkCells(b.stateBuilding_Right, buildings, buildingSlots, "patternBuilding", p, "stateBuilding_Right",
                        "building slots of the side", error))
            return false;
    }
    for (size_t p = 0; p < ps.patternItem.size(); ++p) {
        const SetItem& it = ps.patternItem[p];
        if (!checkCells(it.itemType_Left, items, itemSlots, "patternItem", p, "itemType_Left", "item slots of the lane",
                        error) ||
            !checkCells(it.itemType_Middle, items, itemSlots, "patternItem", p, "itemType_Middle",
                        "item slots of the lane", error) ||
            !checkCells(it.itemType_Right, items, itemSlots, "patternItem", p, "itemType_Right",
                        "item slots of the lane", error))
            return false;
    }
    for (size_t k = 0; k < buildings; ++k) {
        const engine::Entity* t = ps.building_Pref[k].get();
        const std::string at = "/building_Pref/" + std::to_string(k);
        // The null test comes before any use of the template, since the later messages read its
        // name. An empty entry can be reported by its index alone.
        if (!t) {
            error = at + ": no template";
            return false;
        }
        if (!t->getComponent<Building>()) {
            error = at + ": template \"" + t->name() + "\" has no Building component";
            return false;
        }
    }
    for (size_t k = 0; k < items; ++k) {
        const engine::Entity* t = ps.item_Pref[k].get();
        const std::string at = "/item_Pref/" + std::to_string(k);
        if (!t) {
            error = at + ": no template";
            return false;
        }
        const Item* item = t->getComponent<Item>();
        if (!item) {
            error = at + ": template \"" + t->name() + "\" has no Item component";
            return false;
        }
        // An item carries its own template number, and it must be the number that pattern cells
        // use for it. Entry 0 needs itemID 1 and entry 4 needs itemID 5, so reordering item_Pref
        // without renumbering the items is refused.
        if (item->itemID != int32_t(k + 1)) {
            error = at + ": template \"" + t->name() + "\" has itemID " + std::to_string(item->itemID) +
                    ", expected its template number " + std::to_string(k + 1);
            return false;
        }
    }
    const engine::Entity* marker = ps.spawnObj_Pref.get();
    if (!marker) {
        error = "/spawnObj_Pref: no spawn marker template";
        return false;
    }
    // The marker's component is searched for through its children, whereas building and item
    // templates are asked for theirs on the entity itself.
    if (!marker->getComponentInChildren<ColliderSpawnCheck>(true)) {
        error = "/spawnObj_Pref: template \"" + marker->name() + "\" has no ColliderSpawnCheck component";
        return false;
    }
    if (!ps.floor_Pref.get()) {
        error = "/floor_Pref: no floor template";
        return false;
    }
    return true;
}

} // namespace game
