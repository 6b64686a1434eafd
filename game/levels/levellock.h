// On the level-complete panel: banks the run's coins and unlocks the next level when shown.
#pragma once
#include <cstdint>

#include "engine/core/Component.h"

namespace engine {
class SettingsStore;
}

namespace game {

class levellock : public engine::Component {
public:
    void onEnable() override;
    void onDisable() override;

    /// For a level of 1..40: adds the coins to the bank and raises "levels" to level + 1, both in
    /// one write applied to what the settings file holds then. Any other level number, a negative
    /// count or a bank that would pass 2^31-1 stores nothing (and says so).
    static void bank(engine::SettingsStore& store, int32_t coins, int32_t level);
    /// The banked coins; a stored negative bank (a hand-edited file) reads as 0.
    static int32_t bankedCoins(const engine::SettingsStore& store);
};

} // namespace game
