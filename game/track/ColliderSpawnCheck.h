// The spawn marker's detector: raises isCollision once the runner's z reaches the detector's z.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Object.h"

namespace game {

class ColliderSpawnCheck : public engine::Component {
public:
    /// Raised here when the runner reaches the marker; lowered by PatternSystem when a recycle starts.
    bool isCollision = false;
    /// The marker's root; every move of the marker moves this entity.
    engine::Ref<engine::Entity> headParent;
    // Authored settings the crossing test does not consult.
    std::string nameColliderHit;
    bool checkByName = false;
    bool checkByTag = false;
    /// The root's z as last written by a marker move.
    float nextPos = 0;

    void update() override;
    void visit(engine::FieldVisitor& v) override;

private:
    // The runner, looked up by its tag until it exists.
    engine::Ref<engine::Entity> player;
};

} // namespace game
