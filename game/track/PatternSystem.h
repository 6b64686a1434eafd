// The street generator: pattern tables, the pools of buildings, items and floors cloned while the
// scene loads, the floor ring streamed ahead of the runner, and the track reset.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace game {

class Item;
class Building;
class ColliderSpawnCheck;

class PatternSystem : public engine::Component {
public:
    // One building pattern: cell j of a side names the template for building slot j.
    struct SetBuilding {
        std::vector<int32_t> stateBuilding_Left = std::vector<int32_t>(8, 0);
        std::vector<int32_t> stateBuilding_Right = std::vector<int32_t>(8, 0);
        void visit(engine::FieldVisitor& v);
    };

    // One item pattern: cell s of a lane names the template for item slot s.
    struct SetItem {
        std::vector<int32_t> itemType_Left = std::vector<int32_t>(31, 0);
        std::vector<int32_t> itemType_Middle = std::vector<int32_t>(31, 0);
        std::vector<int32_t> itemType_Right = std::vector<int32_t>(31, 0);
        void visit(engine::FieldVisitor& v);
    };

    // One count per template.
    struct SetFloatItemType {
        std::vector<int32_t> item;
        void visit(engine::FieldVisitor& v);
    };

    // The free list of one item template: taken from the front, returned at the back.
    struct Item_Type {
        std::vector<engine::Ref<Item>> itemList;
        void visit(engine::FieldVisitor& v);
    };

    // Building-slot occupancy of one floor.
    struct Floor {
        std::vector<bool> floor_Slot_Left;
        std::vector<bool> floor_Slot_Right;
        void visit(engine::FieldVisitor& v);
    };

    // Item-slot occupancy of one floor.
    struct FloorItemSlot {
        std::vector<bool> floor_Slot_Left;
        std::vector<bool> floor_Slot_Middle;
        std::vector<bool> floor_Slot_Right;
        void visit(engine::FieldVisitor& v);
    };

    // One floor of the ring. Its occupancy records are shared with floor_Slot and floor_item_Slot.
    struct QueueFloor {
        std::shared_ptr<Floor> floorClass = std::make_shared<Floor>();
        std::shared_ptr<FloorItemSlot> floorItemSlotClass = std::make_shared<FloorItemSlot>();
        engine::Ref<engine::Entity> floorObj;
        std::vector<engine::Ref<Building>> getBuilding;
        std::vector<engine::Ref<Item>> getItem;
        void visit(engine::FieldVisitor& v);
    };

    // Declared with the others; nothing uses it.
    struct SetBuildingAmount {
        std::vector<int32_t> stateBuilding_Left = std::vector<int32_t>(4, 0);
        std::vector<int32_t> stateBuilding_Right = std::vector<int32_t>(4, 0);
        void visit(engine::FieldVisitor& v);
    };

    // Declared with the others; nothing uses it.
    struct LevelItem {
        std::string level = "Pattern";
        std::vector<SetItem> patternItem;
        void visit(engine::FieldVisitor& v);
    };

    // Declared with the others; pattern cells hold template numbers, not these values.
    enum class StateBuilding : int32_t { Build_1 = 0, Build_2 = 1, Build_3 = 2, Build_4 = 3, Null = 4 };

    // Authored: slot positions relative to a floor.
    std::vector<glm::vec3> defaultPosBuilding_Left;
    std::vector<glm::vec3> defaultPosBuilding_Right;
    std::vector<glm::vec3> defaultPosItem_Left;
    std::vector<glm::vec3> defaultPosItem_Middle;
    std::vector<glm::vec3> defaultPosItem_Right;
    // Authored: templates; entry k-1 is template number k.
    std::vector<engine::Ref<engine::Entity>> building_Pref;
    std::vector<engine::Ref<engine::Entity>> item_Pref;
    engine::Ref<engine::Entity> spawnObj_Pref;
    engine::Ref<engine::Entity> floor_Pref;
    // Authored: the pattern tables.
    std::vector<SetBuilding> patternBuilding;
    std::vector<SetItem> patternItem;

    std::vector<int32_t> amountBuildingSpawn;
    std::vector<int32_t> amountItemSpawn;
    int32_t amountFloorSpawn = 4;
    float nextPosFloor = 32;
    bool loadingComplete = false;
    float loadingPercent = 0;

    /// The component itself, set on its first frame.
    static inline engine::Ref<PatternSystem> instance;

    std::vector<engine::Ref<engine::Entity>> building_Obj;
    std::vector<engine::Ref<engine::Entity>> item_Obj;
    std::vector<engine::Ref<engine::Entity>> floor_Obj;
    std::vector<engine::Ref<Building>> building_Script;
    std::vector<int32_t> maxAmountBuilding;
    std::vector<Item_Type> item_Type_Script;
    std::vector<int32_t> amount_Item_Pattern_Left;
    std::vector<int32_t> amount_Item_Pattern_Middle;
    std::vector<int32_t> amount_Item_Pattern_Right;
    std::vector<engine::Ref<Item>> item_Script_Use;
    std::vector<std::shared_ptr<Floor>> floor_Slot;
    std::vector<std::shared_ptr<FloorItemSlot>> floor_item_Slot;
    std::vector<QueueFloor> queneFloor;
    engine::Ref<engine::Entity> spawnObj_Obj;
    engine::Ref<ColliderSpawnCheck> colSpawnCheck;
    int32_t randomPattern = 0;
    int32_t randomItem = 0;
    glm::vec3 posFloorLast{0, 0, 0};
    glm::vec3 posStart{-100, -100, -100};
    glm::vec3 angleLeft{0, 180, 0};
    glm::vec3 angleRight{0, 0, 0};
    std::vector<SetFloatItemType> _itemType;
    SetFloatItemType itemTypeMax;
    std::vector<SetFloatItemType> _buildingType;
    SetFloatItemType buildTypeMax;

    void start() override;
    void visit(engine::FieldVisitor& v) override;
    static void visitStatics(engine::FieldVisitor& v);

    /// Checks the authored tables and templates; on a fault writes one line naming the field
    /// (a JSON pointer below the component, e.g. "/patternItem/3/itemType_Left/40: ...").
    static bool validatePatterns(const PatternSystem& ps, std::string& error);

    // Loading.
    engine::Routine CalAmountItem();
    engine::Routine CalAmountBuilding();
    engine::Routine InitBuilding();
    void ConvertPatternToItemTpyeSet();
    void ConvertPatternToBuildingTpyeSet();

    // Floor streaming.
    engine::Routine SetPosStarter();
    engine::Routine WaitCheckFloor();
    engine::Routine SetPosFloor();
    engine::Routine AddBuilding();
    /// The track reset: clears all four floors and places them again from z = 32.
    void Reset();

    // Building placement.
    void AddBuildingToFloor(QueueFloor& floor);
    void CheckAddBuilding_Left(int i, int j, QueueFloor& floor);
    void CheckAddBuilding_Right(int i, int j, QueueFloor& floor);
    void SetPosBuilding_Left(int i, int j, QueueFloor& floor);
    void SetPosBuilding_Right(int i, int j, QueueFloor& floor);

    // Item placement and recycling.
    void CheckTypeItemFormAdd(QueueFloor& floor, int i);
    void AddItemWihtType_Left(QueueFloor& floor, int slotIndex, int type);
    void AddItemWihtType_Middle(QueueFloor& floor, int slotIndex, int type);
    void AddItemWihtType_Right(QueueFloor& floor, int slotIndex, int type);
    void SetPosItem_Left_For_Type(int i, int j, int countItem, QueueFloor& floor);
    void SetPosItem_Middle_For_Type(int i, int j, int countItem, QueueFloor& floor);
    void SetPosItem_Right_For_Type(int i, int j, int countItem, QueueFloor& floor);
    void ReturnItemWithType(Item& _item);
    void ReturnItem(Item& _item, int itemID);

private:
    void markerSetUp();
    void drawPatterns();
    void buildingPass(QueueFloor& floor);
    void moveMarkerTo(float z);
    // Takes a placed item off the track: stops its pull, parks it and returns it to its free list.
    void releaseItem(Item& item);
    // Takes a placed building off the track and parks it.
    void releaseBuilding(Building& building);
    // True when the runner crossed the marker again before the running recycle finished.
    bool recycleOverrun() const;
    void addItem(QueueFloor& floor, int s, int k, const std::vector<int32_t>& cells, std::vector<int32_t>& bounds,
                 std::vector<bool>& slots, const std::vector<glm::vec3>& positions);
    void setPosItem(int s, int t, int idx, QueueFloor& floor, std::vector<bool>& slots,
                    const std::vector<glm::vec3>& positions);

    // The floor a refill holds out of the queue (between its first and last step).
    QueueFloor m_floorInHand;
    bool m_hasFloorInHand = false;
};

ENGINE_ENUM_NAMES(PatternSystem::StateBuilding, "Build_1", "Build_2", "Build_3", "Build_4", "Null")

} // namespace game
