// A scene object: name, tag, active flag, transform, ordered children and components.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

class Component;
class World;
struct ComponentType;

class Entity : public Object {
public:
    ~Entity() override;

    World& world() const { return *m_world; }
    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    const std::string& tag() const { return m_tag; }
    void setTag(std::string tag) { m_tag = std::move(tag); }

    Transform& transform() { return m_transform; }
    const Transform& transform() const { return m_transform; }

    /// Own active flag.
    bool activeSelf() const { return m_activeSelf; }
    /// Active and every ancestor active.
    bool activeInHierarchy() const { return m_activeInHierarchy; }
    /// Acts at once: onEnable/onDisable of affected components run inside the call.
    void setActive(bool active);

    /// A template (library) entity: runs no hooks, never found.
    bool isTemplate() const { return m_isTemplate; }
    /// Live in the current scene (not a template, not pending destruction).
    bool isLive() const { return m_inScene && !m_destroying; }
    bool isDestroying() const { return m_destroying; }

    Entity* parent() const { return m_parent; }
    const std::vector<Entity*>& children() const { return m_children; }
    /// Reparents; keeps the world placement unless keepWorld is false. Null detaches.
    void setParent(Entity* parent, bool keepWorld = true);
    /// Finds a direct or deeper child by name or by a '/'-separated path.
    Entity* findChild(std::string_view path) const;
    /// Root of this entity's tree.
    Entity* root();

    const std::vector<Component*>& components() const { return m_componentPtrs; }
    /// Adds a component (of a registered or unregistered type); hooks run as for a scene component.
    template <class T> T* addComponent();
    Component* addComponent(const ComponentType& type);
    template <class T> T* getComponent() const;
    /// Depth first: the entity itself first, children in order.
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;
    template <class T> void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;

    /// Marks this root entity to survive scene loads.
    void setDontDestroyOnLoad(bool v = true) { m_dontDestroyOnLoad = v; }
    bool dontDestroyOnLoad() const { return m_dontDestroyOnLoad; }

    /// Creation order across the world (smaller is older).
    uint64_t creationOrder() const { return m_creationOrder; }

private:
    friend class World;
    friend class Component;
    Entity(World* world, std::string name);
    void updateActiveInHierarchy(bool parentActive, bool runHooks);
    Component* attach(std::unique_ptr<Component> c);

    World* m_world;
    std::string m_name;
    std::string m_tag = "Untagged";
    Transform m_transform{this};
    bool m_activeSelf = true;
    bool m_activeInHierarchy = true;
    bool m_isTemplate = false;
    bool m_inScene = false;
    bool m_destroying = false;
    bool m_dead = false; // destroyed: waits for the world's compaction to be freed
    bool m_dontDestroyOnLoad = false;
    uint64_t m_creationOrder = 0;
    Entity* m_parent = nullptr;
    std::vector<Entity*> m_children;
    std::vector<std::unique_ptr<Component>> m_components;
    std::vector<Component*> m_componentPtrs;
};

} // namespace engine

#include "engine/core/Component.h"

namespace engine {

template <class T> T* Entity::addComponent() { return static_cast<T*>(addComponent(componentTypeOf<T>())); }

template <class T> T* Entity::getComponent() const {
    for (Component* c : m_componentPtrs)
        if (!c->isDestroyed())
            if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
}

template <class T> T* Entity::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !m_activeInHierarchy && !m_isTemplate) return nullptr;
    if (T* t = getComponent<T>()) return t;
    for (Entity* ch : m_children)
        if (T* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T> void Entity::getComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !m_activeInHierarchy && !m_isTemplate) return;
    for (Component* c : m_componentPtrs)
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    for (Entity* ch : m_children) ch->getComponentsInChildren<T>(out, includeInactive);
}

} // namespace engine
