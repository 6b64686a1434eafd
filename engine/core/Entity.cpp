// Entities: hierarchy, activation and component attachment.
#include "engine/core/Entity.h"

#include "engine/core/World.h"

namespace engine {

Entity::Entity(World* world, std::string name) : m_world(world), m_name(std::move(name)) {}

// Deletes the whole subtree by recursion. It does not remove itself from its own parent's list, so
// whoever deletes a child directly must unlink it first.
Entity::~Entity() {
    // Children are owned by their parent; components by their entity.
    for (Entity* c : m_children) {
        c->m_parent = nullptr;
        delete c;
    }
    m_children.clear();
}

void Entity::setActive(bool active) {
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    bool parentActive = m_parent ? m_parent->m_activeInHierarchy : true;
    bool live = m_inScene && !m_isTemplate;
    if (live) m_world->notifyActiveChanged(*this, active);
    updateActiveInHierarchy(parentActive, live && !m_destroying);
}

void Entity::updateActiveInHierarchy(bool parentActive, bool runHooks) {
    bool now = parentActive && m_activeSelf;
    // An unchanged result means nothing below changes either, so a child switched off itself stops
    // the walk when its parent comes back.
    if (now == m_activeInHierarchy) return;
    // Set before the hooks run, so they read the new state.
    m_activeInHierarchy = now;
    if (runHooks) {
        // Pre-order: this entity's components, then the children.
        for (size_t i = 0; i < m_componentPtrs.size(); ++i) {
            Component* c = m_componentPtrs[i];
            if (c->m_destroyed) continue;
            if (now)
                m_world->runCreateEnable(c);
            else {
                m_world->runDisable(c);
                // Deactivating stops the component's routines for good (not its invokes).
                c->stopAllRoutines();
            }
        }
    }
    // Indexed, as in the loop above, because hooks may grow the list during the walk.
    for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->updateActiveInHierarchy(now, runHooks);
}

void Entity::setParent(Entity* parent, bool keepWorld) {
    if (parent == m_parent) return;
    // Read before relinking, while the old parent still defines the world placement.
    glm::vec3 wp = m_transform.position();
    glm::quat wr = m_transform.rotation();
    glm::vec3 ws = m_transform.lossyScale();
    if (m_parent) {
        auto& sib = m_parent->m_children;
        for (size_t i = 0; i < sib.size(); ++i)
            if (sib[i] == this) {
                sib.erase(sib.begin() + long(i));
                break;
            }
    }
    m_parent = parent;
    if (parent) parent->m_children.push_back(this);
    m_transform.touch();
    if (keepWorld) {
        m_transform.setPosition(wp);
        m_transform.setRotation(wr);
        if (parent) {
            // World scale 6 under a parent scale of 2 gives a local 3; a zero parent axis takes
            // the world value to avoid dividing by zero.
            glm::vec3 ps = parent->transform().lossyScale();
            m_transform.setLocalScale(glm::vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                                                ps.z != 0 ? ws.z / ps.z : ws.z));
        } else {
            m_transform.setLocalScale(ws);
        }
    }
    // Done last, so hooks see the final parent and placement. A root counts as having an active
    // parent.
    bool parentActive = parent ? parent->m_activeInHierarchy : true;
    updateActiveInHierarchy(parentActive, m_inScene && !m_isTemplate && !m_destroying);
}

// A single name is looked for among the direct children, then depth first below them. In a path
// each leading name must be a direct child, but the last may lie deeper: a/b also finds b inside
// a/x.
Entity* Entity::findChild(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (Entity* c : m_children) {
        if (c->m_name == head) {
            if (slash == std::string_view::npos) return c;
            if (Entity* r = c->findChild(path.substr(slash + 1))) return r;
        }
    }
    if (slash == std::string_view::npos) {
        for (Entity* c : m_children)
            if (Entity* r = c->findChild(path)) return r;
    }
    return nullptr;
}

Entity* Entity::root() {
    Entity* e = this;
    while (e->m_parent) e = e->m_parent;
    return e;
}

Component* Entity::addComponent(const ComponentType& type) {
    if (!type.create) return nullptr;
    std::unique_ptr<Component> c = type.create();
    c->m_type = &type;
    return attach(std::move(c));
}

Component* Entity::attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // The owner and both lists are filled in before the world is told, so it can already reach the
    // component's entity.
    raw->m_entity = this;
    m_components.push_back(std::move(c));
    m_componentPtrs.push_back(raw);
    m_world->componentAttached(raw);
    return raw;
}

} // namespace engine
