// Coin-spin zone: spins coins that enter it.
#include "game/items/CoinRotation.h"

#include "engine/core/Entity.h"
#include "game/items/Item.h"
#include "game/items/ItemRotate.h"

namespace game {

ENGINE_REGISTER_COMPONENT(CoinRotation);

void CoinRotation::onTriggerEnter(engine::Entity& other) {
    if (other.tag() != "Item") return;
    Item* item = other.getComponent<Item>();
    if (!item) return;
    if (ItemRotate* spin = item->itemRotate.get()) spin->PlayCoin();
}

} // namespace game
