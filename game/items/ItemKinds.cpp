/*
 * Classifies an obstacle by the height of its trigger box, and gives item roles and passes their
 * text names.
 */
#include "game/items/ItemKinds.h"

#include "engine/physics/BoxTrigger.h"

namespace game {

ItemPass passByShape(const Item& item) {
    float bottom = 0, top = 3;
    if (const engine::BoxTrigger* box = item.entity().getComponent<engine::BoxTrigger>()) {
        bottom = box->center.y - box->size.y / 2;
        top = box->center.y + box->size.y / 2;
    }
    // Roll is tested first, so a thin raised box from 0.7 to 1.1 is Roll although its top is low
    // enough for Jump. With no box, 0 and 3 give Lane.
    return bottom > 0.6f ? ItemPass::Roll : top <= 1.2f ? ItemPass::Jump : ItemPass::Lane;
}

const char* roleName(ItemRole role) {
    switch (role) {
    case ItemRole::Coin: return "coin";
    case ItemRole::Obstacle: return "obstacle";
    case ItemRole::PowerUp: return "power-up";
    default: return "none";
    }
}

const char* passName(ItemPass pass) {
    switch (pass) {
    case ItemPass::Jump: return "jump";
    case ItemPass::Roll: return "roll";
    case ItemPass::Lane: return "lane";
    case ItemPass::ByShape: return "by shape";
    default: return "none";
    }
}

} // namespace game
