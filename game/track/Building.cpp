// Building clones: the free/placed flag and the template index used by the building pass.
#include "game/track/Building.h"

#include "engine/core/Entity.h"

namespace game {

ENGINE_REGISTER_COMPONENT(Building);

void Building::start() { instance = this; }

void Building::visit(engine::FieldVisitor& v) {
    engine::field(v, "buildingActive", buildingActive);
    engine::field(v, "buildIndex", buildIndex);
}

void Building::visitStatics(engine::FieldVisitor& v) { engine::field(v, "instance", instance); }

void Building::Reset() {
    buildingActive = false;
    entity().setParent(nullptr); // keeps its world placement
}

} // namespace game
