// The crossing test of the spawn marker.
#include "game/track/ColliderSpawnCheck.h"

#include "engine/core/World.h"

namespace game {

ENGINE_REGISTER_COMPONENT(ColliderSpawnCheck);

void ColliderSpawnCheck::visit(engine::FieldVisitor& v) {
    engine::field(v, "isCollision", isCollision);
    engine::field(v, "headParent", headParent);
    engine::field(v, "nameColliderHit", nameColliderHit);
    engine::field(v, "checkByName", checkByName);
    engine::field(v, "checkByTag", checkByTag);
    engine::field(v, "nextPos", nextPos);
    engine::field(v, "player", player);
}

void ColliderSpawnCheck::update() {
    engine::Entity* runner = player.get();
    if (!runner || !runner->isLive()) {
        // Until the runner exists (or after it is gone) only look it up; test nothing this frame.
        player = world().findWithTag("Player");
        return;
    }
    // Only ever raised here; the polling routine lowers it when it starts a recycle.
    if (runner->transform().position().z >= transform().position().z) isCollision = true;
}

} // namespace game
