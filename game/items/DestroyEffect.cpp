// Pickup effects: retired after their time, pooled by template.
#include "game/items/DestroyEffect.h"

#include "engine/core/World.h"

namespace game {

ENGINE_REGISTER_COMPONENT(DestroyEffect);

void DestroyEffect::visit(engine::FieldVisitor& v) { engine::field(v, "time", time); }

void DestroyEffect::start() {
    if (m_template)
        invoke("Retire", time, [this] { Retire(); });
    else
        world().destroy(&entity(), time); // not from the pool: goes for good
}

void DestroyEffect::Retire() {
    entity().setActive(false);
    entity().setParent(nullptr, false);
    if (s_idle.capacity() < 32) s_idle.reserve(32);
    s_idle.push_back(engine::Ref<DestroyEffect>(this));
}

engine::Entity* DestroyEffect::Show(engine::World& world, engine::Entity& templ, const glm::vec3& position) {
    for (size_t i = 0; i < s_idle.size(); ++i) {
        DestroyEffect* fx = s_idle[i].get();
        if (!fx || fx->m_template.get() != &templ) {
            if (!fx) s_idle.erase(s_idle.begin() + std::ptrdiff_t(i--)); // gone with its scene
            continue;
        }
        s_idle.erase(s_idle.begin() + std::ptrdiff_t(i));
        fx->transform().setPosition(position);
        fx->entity().setActive(true);
        fx->invoke("Retire", fx->time, [fx] { fx->Retire(); });
        return &fx->entity();
    }
    engine::Entity* e = world.clone(templ, position, glm::quat(1, 0, 0, 0));
    // Pooled from now on (set before its start), unless it is meant to go within its first frame.
    if (DestroyEffect* fx = e->getComponent<DestroyEffect>(); fx && fx->time > 0) fx->m_template = &templ;
    return e;
}

} // namespace game
