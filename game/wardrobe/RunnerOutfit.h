// On the runner template: dresses each copy of the runner in the outfit the player wears, as it is
// cloned, so the run's first frame already shows it. The default outfit changes nothing.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace game {

class RunnerOutfit : public engine::Component {
public:
    /// The "Wardrobe" template with the outfit table.
    engine::Ref<engine::Entity> wardrobe;

    void visit(engine::FieldVisitor& v) override;
    void onCreate() override;
};

} // namespace game
