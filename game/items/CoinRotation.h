// The runner's coin-spin zone: starts the spin of coins that enter its trigger.
#pragma once
#include "engine/core/Component.h"

namespace game {

class CoinRotation : public engine::Component {
public:
    void onTriggerEnter(engine::Entity& other) override;
};

} // namespace game
