// What each kind of item (Item::TypeItem) is, in one table: a coin, an obstacle or a power-up; how
// the runner gets past an obstacle; which of the runner's timers a power-up runs on; which icon the
// HUD's badge of it shows. The HUD, the first-time hints, the autopilot and the street's pattern
// check read it. A new power-up is a row here, its timer on the runner, its content (template,
// HUD badge) and its icon recipe.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "game/items/Item.h"
#include "game/player/Controller.h"

namespace game {

enum class ItemRole : uint8_t { None, Coin, Obstacle, PowerUp };

/// How the runner gets past an obstacle: over it, under it, or beside it (a lane change). ByShape:
/// the obstacle's trigger box decides (passByShape).
enum class ItemPass : uint8_t { None, Jump, Roll, Lane, ByShape };

struct ItemKind {
    Item::TypeItem type;
    ItemRole role;
    /// Obstacle: how it is passed; None for anything else.
    ItemPass pass;
    /// Power-up: the runner's seconds left of it; null for anything else.
    float Controller::*timer;
    /// Power-up: the texture asset its HUD badge shows (an icon recipe); null for anything else.
    const char* hudIcon;
};

namespace item_kinds {
using T = Item::TypeItem;
// One row a kind, in TypeItem order.
inline constexpr ItemKind kRows[] = {
    {T::Null, ItemRole::None, ItemPass::None, nullptr, nullptr},
    {T::Coin, ItemRole::Coin, ItemPass::None, nullptr, nullptr},
    // A low barrier is jumped and a tall block dodged: both are Obstacle, told apart by height.
    {T::Obstacle, ItemRole::Obstacle, ItemPass::ByShape, nullptr, nullptr},
    // Touching it is harmless while rolling (Item::ItemGet).
    {T::Obstacle_Roll, ItemRole::Obstacle, ItemPass::Roll, nullptr, nullptr},
    {T::ItemJump, ItemRole::PowerUp, ItemPass::None, &Controller::timeJump, "tex_icon_jump"},
    {T::ItemSprint, ItemRole::PowerUp, ItemPass::None, &Controller::timeSprint, "tex_icon_sprint"},
    {T::ItemMagnet, ItemRole::PowerUp, ItemPass::None, &Controller::timeMagnet, "tex_icon_magnet"},
    {T::ItemMultiply, ItemRole::PowerUp, ItemPass::None, &Controller::timeMultiply, "tex_icon_multiply"},
};

constexpr bool inTypeOrder() {
    for (size_t i = 0; i < std::size(kRows); ++i)
        if (size_t(kRows[i].type) != i) return false;
    return true;
}
static_assert(inTypeOrder(), "item kinds are listed in TypeItem order");
} // namespace item_kinds

/// The row of a kind; the Null row for a value outside the table.
constexpr const ItemKind& itemKind(Item::TypeItem type) {
    const auto i = size_t(uint32_t(type));
    return i < std::size(item_kinds::kRows) ? item_kinds::kRows[i] : item_kinds::kRows[0];
}

constexpr bool isObstacle(Item::TypeItem type) { return itemKind(type).role == ItemRole::Obstacle; }
constexpr bool isPowerUp(Item::TypeItem type) { return itemKind(type).role == ItemRole::PowerUp; }

/// The trigger-box rule of how an obstacle is passed: a box whose bottom is above 0.6 is rolled
/// under, one whose top is at or below 1.2 is jumped, anything else (or no box) closes its lane.
ItemPass passByShape(const Item& item);

/// How the runner gets past this item: the row's pass, or for a ByShape row, passByShape; None
/// for anything but an obstacle.
inline ItemPass passOf(const Item& item) {
    const ItemPass p = itemKind(item.typeItem).pass;
    return p == ItemPass::ByShape ? passByShape(item) : p;
}

/// The names the pattern tool reads ("coin", "obstacle", "jump", ...).
const char* roleName(ItemRole role);
const char* passName(ItemPass pass);

} // namespace game
