// Components: enable flag, routines and invokes, and the type registry.
#include "engine/core/Component.h"

#include "engine/core/Entity.h"
#include "engine/core/World.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const { return m_entity->transform(); }
World& Component::world() const { return m_entity->world(); }

void Component::setEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    // The flag is kept even when the entity is inactive or not live; only the hooks are skipped.
    if (!m_entity || !m_entity->isLive() || !m_entity->activeInHierarchy() || m_destroyed) return;
    if (enabled)
        world().runCreateEnable(this);
    else
        world().runDisable(this);
}

void Component::startRoutine(uint32_t id, Routine routine) {
    if (!routine) return;
    // release hands over the coroutine frame, so from here it must be either destroyed or given to
    // the world.
    Routine::Handle h = routine.release();
    if (!m_entity || !m_entity->isLive() || !m_entity->activeInHierarchy() || m_destroyed) {
        // Like a routine started on an inactive object: it never runs.
        h.destroy();
        return;
    }
    world().registerRoutine(this, id, h, false, {}, 0);
}

void Component::stopRoutine(uint32_t id) {
    if (m_entity) world().stopRoutines(this, id, false, false);
}

void Component::stopAllRoutines() {
    // Unnamed routines carry id 0 too, so the last argument, not the id, asks for all of them.
    if (m_entity) world().stopRoutines(this, 0, false, true);
}

int Component::runningRoutines(uint32_t id) const { return m_entity ? world().countRoutines(this, id, false) : 0; }

void Component::invoke(std::string_view name, float delay, InplaceFunction call) {
    if (!m_entity || m_destroyed) return;
    // The due time is absolute: at world time 10 a delay of 0.5 gives 10.5. Unlike startRoutine,
    // this also registers on an inactive entity.
    world().registerRoutine(this, nameId(name), {}, true, call, world().time().time + double(delay));
}

void Component::cancelInvoke(std::string_view name) {
    if (m_entity) world().stopRoutines(this, nameId(name), true, false);
}

bool Component::isInvoking(std::string_view name) const {
    return m_entity && world().countRoutines(this, nameId(name), true) > 0;
}

const Operation* ComponentType::findOperation(std::string_view op) const {
    for (const Operation& o : operations)
        if (o.name == op) return &o;
    return nullptr;
}

ComponentRegistry& ComponentRegistry::get() {
    // Built on first use, so the static registrations in other source files can run in whatever
    // order.
    static ComponentRegistry r;
    return r;
}

void ComponentRegistry::addType(ComponentType* type) {
    for (ComponentType* t : m_types)
        if (t == type) return;
    m_types.push_back(type);
}

const ComponentType* ComponentRegistry::find(std::string_view name) const {
    for (ComponentType* t : m_types)
        if (t->name == name) return t;
    return nullptr;
}

void callOnRunning(World& world, const ComponentType& type, const Operation& op) {
    // Collected up front, so an operation can add components without disturbing the loop;
    // isRunning is asked just before each call, because an earlier one may have switched a target
    // off.
    std::vector<Component*> targets;
    world.findComponentsOfType(type, targets);
    for (Component* c : targets)
        if (c->isRunning()) op.call(*c);
}

} // namespace engine
