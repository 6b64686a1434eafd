// A coin, obstacle or power-up of the track: what touching it does, its parking and the magnet
// pull that brings a coin to the runner.
#pragma once
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"

namespace game {

class ItemRotate;

class Item : public engine::Component {
public:
    enum class TypeItem : int32_t {
        Null = 0,
        Coin = 1,
        Obstacle = 2,
        Obstacle_Roll = 3,
        ItemJump = 4,
        ItemSprint = 5,
        ItemMagnet = 6,
        ItemMultiply = 7
    };

    // Where collected, reset and pooled items wait.
    static constexpr glm::vec3 kParking{-100.0f, -100.0f, -100.0f};

    // Added to the run's coin score, before the multiplier.
    float scoreAdd = 0;
    // Taken from the run's life by an obstacle hit.
    int32_t decreaseLife = 0;
    // 1-based number of the item pool this item belongs to.
    int32_t itemID = 0;
    // Seconds a power-up lasts.
    float duration = 0;
    // Sprint: the run speed; multiplier: the multiplier.
    float itemEffectValue = 0;
    // The coin's spin; empty for items that do not spin.
    engine::Ref<ItemRotate> itemRotate;
    // Effect cloned above the runner when collected; may be empty.
    engine::Ref<engine::Entity> effectHit;
    // Booked to a floor.
    bool itemActive = false;
    TypeItem typeItem = TypeItem::Null;
    // The magnet is pulling this coin.
    bool useAbsorb = false;

    // Lives left in the level; 3 until the level's items start.
    static inline int32_t lifecount = 3;
    // Coins collected through ItemGet in this level.
    static inline int32_t coin_count = 0;
    // The item whose first frame ran last.
    static inline engine::Ref<Item> instance;

    void start() override;
    void visit(engine::FieldVisitor& v) override;
    static void visitStatics(engine::FieldVisitor& v);

    // Applies this item's rule (called by the runner's trigger handler).
    void ItemGet();
    void HitCoin();
    void HitObstacle();
    // Parks the item unless the magnet is pulling it.
    void HideObj();
    // Clones the effect above the runner; nothing when empty.
    void initEffect(engine::Ref<engine::Entity> templ);
    // Pulls this coin toward target and credits it once it is within 0.6.
    engine::Routine UseAbsorb(engine::Ref<engine::Entity> target);
    // Takes the item off the track.
    void Reset();

    // The pull has credited this coin and not parked it yet.
    bool absorbCredited() const { return m_absorbCredited; }

private:
    bool m_absorbCredited = false;
};

ENGINE_ENUM_NAMES(Item::TypeItem, "Null", "Coin", "Obstacle", "Obstacle_Roll", "ItemJump", "ItemSprint", "ItemMagnet",
                  "ItemMultiply")

} // namespace game
