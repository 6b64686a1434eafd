// Records a completed level in the settings store each time the complete panel is shown.
#include "game/levels/levellock.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/storage/SettingsStore.h"
#include "game/items/Item.h"
#include "game/levels/gameplay.h"
#include "game/levels/mainmanu.h"
#include "game/settings/PlayerSettings.h"

namespace game {

ENGINE_REGISTER_COMPONENT(levellock);

void levellock::bank(engine::SettingsStore& store, int32_t coins, int32_t level) {
    // Only the level mode's own levels count: a run started on any other number (for testing
    // the run scene) stores nothing, so "levels" never goes past what finishing the last gives.
    if (level < 1 || level > gameplay::kLevelCount) return;
    engine::SettingsChanges changes;
    // Applied to the file as it is when written: another game's bank or unlock is kept. The
    // store refuses a negative count or an overflowing bank, and then nothing is stored.
    changes.add(PlayerSettings::kCoinsKey, coins);
    changes.atLeast(PlayerSettings::kLevelsKey, level + 1);
    // One durable write: a crash leaves either the state before the bank or the one after.
    store.apply(changes);
}

int32_t levellock::bankedCoins(const engine::SettingsStore& store) { return std::max(0, store.getInt(PlayerSettings::kCoinsKey)); }

void levellock::onEnable() {
    if (auto* store = world().service<engine::SettingsStore>()) bank(*store, Item::coin_count, mainmanu::levelno);
}

void levellock::onDisable() {}

} // namespace game
