// The world: owns entities and components, runs the frame phases, routines, destruction and scenes.
#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Events.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

namespace engine {

namespace detail {
/// The next dense service type index (one per type, process-wide).
uint32_t newServiceTypeId();
/// Dense index of service type S, fixed at its first use.
template <class S> uint32_t serviceTypeId() {
    static const uint32_t id = newServiceTypeId();
    return id;
}
} // namespace detail

/// Points of the frame at which engine systems (physics, animation, GUI, input) run.
enum class Phase : uint8_t {
    FrameBegin,   // after time is fixed, before starts
    BeforeUpdate, // after starts: retained UI clicks are dispatched here
    Animation,    // after routines
    Gui,          // after the onGui hooks: screen elements and retained UI
    Physics,      // trigger sweeps
    FrameEnd,     // after destructions and a scene load
};

/// An engine service that takes part in the frame.
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void phase(Phase p) = 0;
    /// Called when an entity is about to be destroyed for good (drop references to it).
    virtual void entityDestroyed(Entity&) {}
};

/// Supplies scenes by name or build index; implemented by the content loader.
class SceneSource {
public:
    virtual ~SceneSource() = default;
    /// Build list of scene names (index = build index).
    virtual const std::vector<std::string>& buildList() const = 0;
    /// Parses the scene whole and creates its entities as staged (not yet live) roots.
    /// Throws on bad content; nothing of the running scene is touched then.
    virtual std::vector<Entity*> stageScene(World& world, const std::string& name) = 0;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// The world that is currently stepping (or the last one created).
    static World* current();

    // Entities.
    /// Creates a live, active entity in the scene (at the end of the child list of parent).
    Entity* createEntity(std::string name, Entity* parent = nullptr);
    /// Creates an entity in the template library (no hooks, never found).
    Entity* createTemplate(std::string name, Entity* parent = nullptr);
    /// Creates an inert entity used while a scene is parsed; made live by adoptStaged.
    Entity* createStaged(std::string name, Entity* parent = nullptr);
    /// Makes staged roots live: registers them, then runs onCreate/onEnable in creation order.
    void adoptStaged(const std::vector<Entity*>& roots);
    /// Deletes staged roots (a scene that failed to parse).
    void discardStaged(const std::vector<Entity*>& roots);
    /// Copies a template or entity tree; references inside the tree point to the copy.
    /// onCreate/onEnable of the copy run before it returns.
    Entity* clone(const Entity& source, const glm::vec3& position, const glm::quat& rotation, Entity* parent = nullptr);
    /// Copies a tree as staged (inert) entities under a staged parent, or as a staged root.
    Entity* cloneStaged(const Entity& source, Entity* parent);
    /// Template by name from the library.
    Entity* findTemplate(std::string_view name) const;
    const std::vector<Entity*>& templates() const { return m_templates; }

    /// Destroys at the end of the frame in which the scaled delay has passed.
    void destroy(Entity* entity, float delay = 0);
    /// First running entity with the tag, in creation order.
    Entity* findWithTag(std::string_view tag) const;
    /// First live entity with the name, in creation order.
    Entity* findByName(std::string_view name) const;
    /// All live scene entities in creation order (roots and children).
    const std::vector<Entity*>& entities() const { return m_entities; }
    size_t liveEntityCount() const;

    /// Components of a type that are live in the scene, in creation order.
    template <class T> void findComponents(std::vector<T*>& out) const {
        for (Component* c : m_components)
            if (c && !c->m_destroyed && c->m_entity->isLive())
                if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    }
    template <class T> T* findComponent() const {
        for (Component* c : m_components)
            if (c && !c->m_destroyed && c->m_entity->isLive())
                if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    void findComponentsOfType(const ComponentType& type, std::vector<Component*>& out) const;
    /// Every component of a type created in the scene, in creation order; entries may be
    /// destroyed (check isDestroyed) until the end of the frame.
    const std::vector<Component*>& componentsOf(const ComponentType& type) const;

    // The frame.
    /// Runs one frame (phases 2 to 10) with the given real frame time.
    void step(double unscaledDt);
    Time& time() { return m_time; }
    const Time& time() const { return m_time; }
    /// Sets the global time scale; acts from the next frame.
    void setTimeScale(float s) { m_time.timeScale = s; }
    Random& random() { return m_random; }
    /// False in the authoring preview (outside play mode).
    bool isPlaying() const { return m_playMode; }
    void setPlayMode(bool play) { m_playMode = play; }
    EventSink& events() { return m_events; }
    /// Authored assets; loaded once, survive scene loads.
    Assets& assets() { return m_assets; }
    const Assets& assets() const { return m_assets; }
    /// Called right after each component's start hook (the --set tuning aid).
    void setAfterStart(std::function<void(Component&)> f) { m_afterStart = std::move(f); }

    // Systems and services.
    void addSystem(WorldSystem* system);
    void removeSystem(WorldSystem* system);
    template <class S> void setService(S* s) {
        const uint32_t id = detail::serviceTypeId<S>();
        if (id >= m_services.size()) m_services.resize(id + 1, nullptr);
        m_services[id] = s;
    }
    template <class S> S* service() const {
        // A dense index per service type: systems look services up every frame, and hashing a
        // type's name each time showed in the frame's cost.
        const uint32_t id = detail::serviceTypeId<S>();
        return id < m_services.size() ? static_cast<S*>(m_services[id]) : nullptr;
    }

    // Scenes.
    void setSceneSource(SceneSource* source) { m_sceneSource = source; }
    SceneSource* sceneSource() const { return m_sceneSource; }
    /// Requests a scene load at the end of the frame (the last request wins).
    void loadScene(std::string_view name);
    void loadScene(int buildIndex);
    /// Loads a scene at once (start-up and tests); returns false and keeps the scene on bad content.
    bool loadSceneNow(const std::string& name, std::string* error = nullptr);
    /// Destroys every entity (survivors too) and the template library, running their hooks,
    /// while the services still exist. The world stays usable.
    void shutdown();
    const std::string& sceneName() const { return m_sceneName; }
    int sceneBuildIndex() const;
    /// Called once a scene load has taken effect.
    void setSceneLoaded(std::function<void(const std::string&)> f) { m_sceneLoaded = std::move(f); }

    /// Log line helper that also records the event.
    void log(std::string_view text);

    /// Calls onTriggerEnter(other) on a running component (the physics system's sweep).
    void dispatchTrigger(Component* c, Entity& other);
    /// Routines running or waiting (benchmarks and tests).
    size_t routineCount() const;

private:
    // Components and entities report their routines, attachments and activation here.
    friend class Component;
    friend class Entity;
    void registerRoutine(Component* owner, uint32_t nameId, Routine::Handle h, bool isInvoke, InplaceFunction call,
                         double until);
    void stopRoutines(Component* owner, uint32_t nameId, bool invokes, bool all);
    int countRoutines(const Component* owner, uint32_t nameId, bool invokes) const;
    void componentAttached(Component* c);
    void registerComponent(Component* c);
    void runCreateEnable(Component* c);
    void runDisable(Component* c);
    void notifyActiveChanged(Entity& e, bool active);

    struct RoutineSlot {
        Component* owner = nullptr;
        uint32_t nameId = 0;
        Routine::Handle handle{};
        bool isInvoke = false;
        bool stopped = false;
        int running = 0; // depth of resumes on the stack
        InplaceFunction call;
        double untilTime = 0;
        int64_t startFrame = 0;
        uint64_t waitSeq = 0; // order of the moment it began waiting
    };
    Entity* newEntity(std::string name, Entity* parent);
    Entity* copyTree(const Entity& source);
    void attachCopy(Entity* root, Entity* parent);
    void resumeRoutine(uint32_t slot);
    void freeRoutine(uint32_t slot);
    bool routineDue(const RoutineSlot& s) const;
    void runPhaseStart();
    void runPhaseHook(uint32_t bit);
    void runPhaseRoutines();
    void runSystems(Phase p);
    void flushDestroy();
    void markDestroying(Entity* root);
    void destroyNow(Entity* e);
    void unstage(const std::vector<Entity*>& roots);
    void performSceneLoad();
    void compact();
    void callHook(Component* c, uint32_t bit, Entity* other = nullptr);
    /// Reports a hook's, routine's or invoke's exception once and disables the component.
    void componentFailed(Component* c, const char* where, std::exception_ptr failure);

    Time m_time;
    Random m_random;
    EventSink m_events;
    Assets m_assets;
    bool m_playMode = true;
    uint64_t m_nextOrder = 1;
    std::vector<Entity*> m_entities;      // live scene entities (owned)
    std::vector<Entity*> m_templates;     // library roots (owned)
    std::vector<Entity*> m_staged;        // staged roots (owned)
    std::vector<Component*> m_components; // creation order; null after destruction until compaction
    std::vector<Component*> m_updateList, m_lateList, m_guiList;
    std::vector<Component*> m_pendingStart; // became runnable before their start (may repeat)
    struct PendingDestroy {
        Entity* entity;
        double untilTime;
        int64_t frame;
    };
    std::vector<PendingDestroy> m_destroyQueue;
    std::vector<Entity*> m_dead; // destroyed, still in the lists until compaction frees them
    bool m_flushing = false;
    std::vector<RoutineSlot> m_routines;
    std::vector<uint32_t> m_freeRoutines;
    std::vector<uint32_t> m_waiting; // slots waiting, FIFO by moment of waiting
    std::vector<uint32_t> m_waitingNext;
    std::vector<WorldSystem*> m_systems;
    std::vector<void*> m_services; // by detail::serviceTypeId
    SceneSource* m_sceneSource = nullptr;
    std::string m_sceneName;
    std::string m_pendingScene;
    bool m_hasPendingScene = false;
    std::function<void(Component&)> m_afterStart;
    std::function<void(const std::string&)> m_sceneLoaded;
    bool m_dirty = false;
    std::vector<Component*> m_snapshot;
    std::vector<uint32_t> m_phaseRoutines;
    std::unordered_map<const ComponentType*, std::vector<Component*>> m_byType;
    std::vector<Entity*> m_entitySnapshot;
};

} // namespace engine
