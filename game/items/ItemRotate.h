// A coin's spin: plays "CoinAnimation" on the clip player of the same entity.
#pragma once
#include "engine/core/Component.h"

namespace game {

class ItemRotate : public engine::Component {
public:
    void PlayCoin();
    void Reset();
};

} // namespace game
