// Coin spin clip.
#include "game/items/ItemRotate.h"

#include "engine/animation/ClipPlayer.h"
#include "engine/core/Entity.h"

namespace game {

ENGINE_REGISTER_COMPONENT(ItemRotate);

// Does nothing when the entity has no clip player.
void ItemRotate::PlayCoin() {
    if (engine::ClipPlayer* clips = entity().getComponent<engine::ClipPlayer>()) clips->play("CoinAnimation");
}

// Stops every clip on the entity's player, not only CoinAnimation; Item calls it when parking.
void ItemRotate::Reset() {
    if (engine::ClipPlayer* clips = entity().getComponent<engine::ClipPlayer>()) clips->stopAll();
}

} // namespace game
