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

    /// For a level of 1..40: adds the coins (saturating at the 32-bit limit) and raises "levels"
    /// to level + 1, both in one write. Any other level number stores nothing.
    static void bank(engine::SettingsStore& store, int32_t coins, int32_t level);
};

} // namespace game
