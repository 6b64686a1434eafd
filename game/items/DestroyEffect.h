// Retires a short-lived effect object a set time after its first frame. Effects shown through
// Show are pooled: retired ones are hidden and shown again by the next pickup of the same
// template, so collecting items never clones or destroys anything once the pool has filled.
#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Object.h"

namespace game {

class DestroyEffect : public engine::Component {
public:
    // Seconds until the entity is retired.
    float time = 0;

    void start() override;
    void visit(engine::FieldVisitor& v) override;

    // Shows an effect of templ at position: a retired one from the pool when there is one, else
    // a new clone. Returns its entity.
    static engine::Entity* Show(engine::World& world, engine::Entity& templ, const glm::vec3& position);
    // Forgets the pool of retired effects (game::resetStatics).
    static void ClearPool() { s_idle.clear(); }

private:
    void Retire();
    engine::Ref<engine::Entity> m_template; // set on pooled effects
    static inline std::vector<engine::Ref<DestroyEffect>> s_idle;
};

} // namespace game
