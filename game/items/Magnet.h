// The runner's magnet zone: starts the pull of every coin that enters its trigger.
#pragma once
#include "engine/core/Component.h"

namespace game {

class Magnet : public engine::Component {
public:
    void onTriggerEnter(engine::Entity& other) override;
};

} // namespace game
