// The table of item kinds: a kind added to Item::TypeItem without its row would pass as nothing
// (no badge, no hint, invisible to the autopilot and the pattern check).
#include <gtest/gtest.h>

#include <iterator>

#include "game/items/ItemKinds.h"

using game::Item;

TEST(ItemKinds, EveryTypeItemHasItsRowAndEachRoleItsColumns) {
    const engine::EnumInfo& names = enumInfo(Item::TypeItem::Null);
    ASSERT_EQ(std::size(game::item_kinds::kRows), size_t(names.count));
    for (int i = 0; i < names.count; ++i) {
        SCOPED_TRACE(names.names[i]);
        const game::ItemKind& kind = game::itemKind(Item::TypeItem(i));
        EXPECT_EQ(int(kind.type), i);
        const bool powerUp = kind.role == game::ItemRole::PowerUp;
        EXPECT_EQ(kind.timer != nullptr, powerUp);
        EXPECT_EQ(kind.hudIcon != nullptr, powerUp);
        EXPECT_EQ(kind.pass != game::ItemPass::None, kind.role == game::ItemRole::Obstacle);
    }
}
