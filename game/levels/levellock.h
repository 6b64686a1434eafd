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

    /// Adds the coins and raises "levels" to level + 1 (both saturating at the 32-bit limits).
    static void bank(engine::SettingsStore& store, int32_t coins, int32_t level);
};

} // namespace game
