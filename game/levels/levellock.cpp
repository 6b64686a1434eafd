// Records a completed level in the settings store each time the complete panel is shown.
#include "game/levels/levellock.h"

#include <algorithm>
#include <limits>

#include "engine/core/World.h"
#include "engine/storage/SettingsStore.h"
#include "game/items/Item.h"
#include "game/levels/gameplay.h"
#include "game/levels/mainmanu.h"
#include "game/settings/PlayerSettings.h"

namespace game {

ENGINE_REGISTER_COMPONENT(levellock);

namespace {
// Sums in 64 bits so a large bank or level number saturates instead of wrapping.
int32_t saturate(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
} // namespace

void levellock::bank(engine::SettingsStore& store, int32_t coins, int32_t level) {
    // Only the level mode's own levels count: a run started on any other number (for testing
    // the run scene) stores nothing, so "levels" never goes past what finishing the last gives.
    if (level < 1 || level > gameplay::kLevelCount) return;
    engine::SettingsChanges changes;
    changes.setInt(PlayerSettings::kCoinsKey, saturate(int64_t(store.getInt(PlayerSettings::kCoinsKey)) + coins));
    if (store.getInt(PlayerSettings::kLevelsKey) < level + 1) changes.setInt(PlayerSettings::kLevelsKey, level + 1);
    // One durable write: a crash leaves either the state before the bank or the one after.
    store.apply(changes);
}

void levellock::onEnable() {
    if (auto* store = world().service<engine::SettingsStore>()) bank(*store, Item::coin_count, mainmanu::levelno);
}

void levellock::onDisable() {}

} // namespace game
