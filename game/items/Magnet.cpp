// Magnet zone: pulls coins that enter it.
#include "game/items/Magnet.h"

#include "engine/core/Entity.h"
#include "game/items/Item.h"

namespace game {

ENGINE_REGISTER_COMPONENT(Magnet);

void Magnet::onTriggerEnter(engine::Entity& other) {
    if (other.tag() != "Item") return;
    Item* item = other.getComponent<Item>();
    if (!item || item->typeItem != Item::TypeItem::Coin) return;
    // A coin already being pulled keeps its pull; a second one would credit it twice.
    if (item->useAbsorb) return;
    item->startRoutine("UseAbsorb", item->UseAbsorb(engine::Ref<engine::Entity>(&entity())));
}

} // namespace game
