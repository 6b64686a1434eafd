// Components: behaviour attached to an entity, driven by the world's hooks.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/InplaceFunction.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"

namespace engine {

class Entity;
class Transform;
class World;
class Component;

/// Bit per hook that a component type overrides; only those hooks are dispatched.
enum HookBits : uint32_t {
    kHookCreate = 1u << 0,
    kHookEnable = 1u << 1,
    kHookStart = 1u << 2,
    kHookUpdate = 1u << 3,
    kHookLateUpdate = 1u << 4,
    kHookGui = 1u << 5,
    kHookTrigger = 1u << 6,
    kHookDisable = 1u << 7,
    kHookDestroy = 1u << 8,
};

/// A named no-argument operation a button (or `call TYPE.OP`) can invoke.
struct Operation {
    std::string name;
    void (*call)(Component&);
};

/// Calls an operation on every running component of a type, as pressing a button on each would.
void callOnRunning(World& world, const ComponentType& type, const Operation& op);

/// Collects a component type's operations.
class OperationList {
public:
    template <auto Method> void add(const char* name) {
        using C = typename MemberClass<decltype(Method)>::type;
        m_ops.push_back({name, [](Component& c) { (static_cast<C&>(c).*Method)(); }});
    }
    std::vector<Operation>& ops() { return m_ops; }

private:
    template <class M> struct MemberClass;
    template <class R, class C> struct MemberClass<R (C::*)()> { using type = C; };
    std::vector<Operation> m_ops;
};

/// Run-time description of a component type.
struct ComponentType {
    std::string name;
    uint32_t hooks = 0;
    std::unique_ptr<Component> (*create)() = nullptr;
    std::unique_ptr<Component> (*copy)(const Component&) = nullptr;
    bool (*isInstance)(const Component*) = nullptr;
    void (*visitStatics)(FieldVisitor&) = nullptr;
    std::vector<Operation> operations;
    const Operation* findOperation(std::string_view op) const;
};

class Component : public Object {
public:
    Component() = default;
    /// Copies no engine bookkeeping but the enabled flag (used by clone).
    Component(const Component& o) : Object(o), m_enabled(o.m_enabled) {}
    Component& operator=(const Component&) = delete;
    ~Component() override;

    Entity& entity() const { return *m_entity; }
    Transform& transform() const;
    World& world() const;
    const ComponentType& type() const { return *m_type; }

    bool enabled() const { return m_enabled; }
    /// Acts at once: runs onEnable/onDisable when the running state changes.
    void setEnabled(bool enabled);
    /// Enabled, on an entity active in the hierarchy, live in the scene.
    inline bool isRunning() const;
    bool isDestroyed() const { return m_destroyed; }
    bool hasStarted() const { return m_started; }

    // Hooks, each with an empty default; only overridden ones are called.
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onGui() {}
    virtual void onTriggerEnter(Entity& other) { (void)other; }
    virtual void onDisable() {}
    virtual void onDestroy() {}

    /// Declares the authored fields.
    virtual void visit(FieldVisitor&) {}

    // Routines, owned by this component.
    /// Starts a routine: it runs at once up to its first wait.
    void startRoutine(Routine routine) { startRoutine(0, std::move(routine)); }
    /// Starts a routine under a name (stoppable by that name).
    void startRoutine(std::string_view name, Routine routine) { startRoutine(nameId(name), std::move(routine)); }
    void startRoutine(uint32_t nameId, Routine routine);
    /// Stops every routine of this component started under the name.
    void stopRoutine(std::string_view name) { stopRoutine(nameId(name)); }
    void stopRoutine(uint32_t nameId);
    /// Stops every routine of this component (not its invokes).
    void stopAllRoutines();
    /// Number of routines of this component not yet finished (a named one when nameId != 0).
    int runningRoutines(uint32_t nameId = 0) const;

    /// Runs a call once after a scaled delay; cancelled by cancelInvoke(name) or destruction.
    void invoke(std::string_view name, float delay, InplaceFunction call);
    void cancelInvoke(std::string_view name);
    bool isInvoking(std::string_view name) const;

private:
    friend class World;
    friend class Entity;
    Entity* m_entity = nullptr;
    const ComponentType* m_type = nullptr;
    bool m_enabled = true;
    bool m_created = false;        // onCreate has run
    bool m_enableNotified = false; // onEnable has run without a matching onDisable
    bool m_started = false;
    bool m_destroyed = false;
    uint64_t m_creationOrder = 0;
};

namespace detail {
template <class T> uint32_t hookMask() {
    uint32_t m = 0;
    if (!std::is_same_v<decltype(&T::onCreate), decltype(&Component::onCreate)>) m |= kHookCreate;
    if (!std::is_same_v<decltype(&T::onEnable), decltype(&Component::onEnable)>) m |= kHookEnable;
    if (!std::is_same_v<decltype(&T::start), decltype(&Component::start)>) m |= kHookStart;
    if (!std::is_same_v<decltype(&T::update), decltype(&Component::update)>) m |= kHookUpdate;
    if (!std::is_same_v<decltype(&T::lateUpdate), decltype(&Component::lateUpdate)>) m |= kHookLateUpdate;
    if (!std::is_same_v<decltype(&T::onGui), decltype(&Component::onGui)>) m |= kHookGui;
    if (!std::is_same_v<decltype(&T::onTriggerEnter), decltype(&Component::onTriggerEnter)>) m |= kHookTrigger;
    if (!std::is_same_v<decltype(&T::onDisable), decltype(&Component::onDisable)>) m |= kHookDisable;
    if (!std::is_same_v<decltype(&T::onDestroy), decltype(&Component::onDestroy)>) m |= kHookDestroy;
    return m;
}

template <class T> ComponentType* makeComponentType() {
    auto* t = new ComponentType();
    t->name = typeid(T).name();
    t->hooks = hookMask<T>();
    if constexpr (std::is_default_constructible_v<T>) t->create = [] { return std::unique_ptr<Component>(new T()); };
    if constexpr (std::is_copy_constructible_v<T>)
        t->copy = [](const Component& c) { return std::unique_ptr<Component>(new T(static_cast<const T&>(c))); };
    t->isInstance = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
    if constexpr (requires(FieldVisitor & v) { T::visitStatics(v); }) t->visitStatics = &T::visitStatics;
    if constexpr (requires(OperationList & l) { T::declareOperations(l); }) {
        OperationList l;
        T::declareOperations(l);
        t->operations = std::move(l.ops());
    }
    return t;
}
} // namespace detail

/// The one ComponentType of T (registered or not).
template <class T> ComponentType& componentTypeOf() {
    static ComponentType* t = detail::makeComponentType<T>();
    return *t;
}

namespace detail {
template <class T> const ComponentType* componentTypeIfComponent() {
    if constexpr (std::is_base_of_v<Component, T>)
        return &componentTypeOf<T>();
    else
        return nullptr;
}
} // namespace detail

/// Registry of component types by name (the names used in content files and traces).
class ComponentRegistry {
public:
    static ComponentRegistry& get();
    template <class T> bool add(const char* name) {
        ComponentType& t = componentTypeOf<T>();
        t.name = name;
        addType(&t);
        return true;
    }
    void addType(ComponentType* type);
    const ComponentType* find(std::string_view name) const;
    const std::vector<ComponentType*>& types() const { return m_types; }

private:
    std::vector<ComponentType*> m_types;
};

} // namespace engine

/// In a component's .cpp: registers the type under its class name.
#define ENGINE_REGISTER_COMPONENT(T) \
    [[maybe_unused]] static const bool s_registered_##T = ::engine::ComponentRegistry::get().add<T>(#T)

// The entity's definition, for isRunning inline (Entity.h includes this file after its class).
#include "engine/core/Entity.h"

namespace engine {

inline bool Component::isRunning() const {
    return m_enabled && !m_destroyed && m_entity && m_entity->activeInHierarchy() && m_entity->isLive();
}

} // namespace engine
