// Asks for an interstitial each time its object becomes active.
#pragma once
#include "engine/core/Component.h"

namespace game {

class AdShowHide : public engine::Component {
public:
    void onEnable() override;
};

} // namespace game
