// The world: entities and components, their hooks, destruction and the frame (starts, hooks,
// routines, systems, destructions and a scene load, in that order). Routines, cloning and scenes
// have files of their own.
#include "engine/core/World.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <unordered_set>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"

namespace engine {

namespace detail {
uint32_t newServiceTypeId() {
    static std::atomic<uint32_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}
} // namespace detail

namespace detail {
void setRoutineClock(int64_t frame, double time);
}

namespace {
World* g_current = nullptr;

const char* hookName(uint32_t bit) {
    switch (bit) {
    case kHookCreate: return "onCreate";
    case kHookEnable: return "onEnable";
    case kHookStart: return "start";
    case kHookUpdate: return "update";
    case kHookLateUpdate: return "lateUpdate";
    case kHookGui: return "onGui";
    case kHookTrigger: return "onTriggerEnter";
    case kHookDisable: return "onDisable";
    case kHookDestroy: return "onDestroy";
    default: return "hook";
    }
}

template <class T, class Pred> void eraseIf(std::vector<T*>& v, Pred gone) {
    v.erase(std::remove_if(v.begin(), v.end(), gone), v.end());
}
} // namespace

World::World() {
    g_current = this;
    setLogEventSink(&m_events);
    m_updateList.reserve(1024);
    m_lateList.reserve(256);
    m_guiList.reserve(256);
    m_snapshot.reserve(4096);
    m_routines.reserve(512);
    m_waiting.reserve(512);
    m_waitingNext.reserve(512);
    m_phaseRoutines.reserve(512);
}

World::~World() {
    // Stop every routine before anything is destroyed, so no frame outlives its component.
    for (RoutineSlot& s : m_routines) {
        if (s.handle) s.handle.destroy();
        s.handle = {};
        s.owner = nullptr;
    }
    std::vector<Entity*> roots;
    for (Entity* e : m_entities)
        if (e && !e->m_dead && !e->m_parent) roots.push_back(e);
    for (Entity* e : roots) delete e;
    for (Entity* e : m_dead) delete e;
    for (Entity* e : m_templates) delete e;
    for (Entity* e : m_staged) delete e;
    if (g_current == this) g_current = nullptr;
    setLogEventSink(nullptr);
}

World* World::current() { return g_current; }

Entity* World::newEntity(std::string name, Entity* parent) {
    Entity* e = new Entity(this, std::move(name));
    e->m_creationOrder = m_nextOrder++;
    if (parent) {
        e->m_parent = parent;
        parent->m_children.push_back(e);
        e->m_activeInHierarchy = parent->m_activeInHierarchy && e->m_activeSelf;
        e->m_isTemplate = parent->m_isTemplate;
    }
    return e;
}

Entity* World::createEntity(std::string name, Entity* parent) {
    Entity* e = newEntity(std::move(name), parent);
    e->m_inScene = true;
    m_entities.push_back(e);
    return e;
}

Entity* World::createTemplate(std::string name, Entity* parent) {
    Entity* e = newEntity(std::move(name), parent);
    e->m_isTemplate = true;
    if (!parent) m_templates.push_back(e);
    return e;
}

Entity* World::createStaged(std::string name, Entity* parent) {
    Entity* e = newEntity(std::move(name), parent);
    if (!parent) m_staged.push_back(e);
    return e;
}

void World::unstage(const std::vector<Entity*>& roots) {
    if (roots.size() == 1) {
        // A clone made live: it was just staged, at the back.
        auto it = std::find(m_staged.rbegin(), m_staged.rend(), roots[0]);
        if (it != m_staged.rend()) m_staged.erase(std::next(it).base());
        return;
    }
    // A whole scene: one pass, not one search per root.
    std::unordered_set<const Entity*> leaving(roots.begin(), roots.end());
    eraseIf(m_staged, [&](const Entity* e) { return leaving.count(e) != 0; });
}

void World::discardStaged(const std::vector<Entity*>& roots) {
    unstage(roots);
    for (Entity* r : roots) delete r;
}

namespace {
void collectPreOrder(Entity* e, std::vector<Entity*>& out) {
    out.push_back(e);
    for (Entity* c : e->children()) collectPreOrder(c, out);
}
} // namespace

void World::adoptStaged(const std::vector<Entity*>& roots) {
    unstage(roots);
    std::vector<Entity*> all;
    for (Entity* r : roots) collectPreOrder(r, all);
    // Register in creation order, then run the hooks: every reference is in place first.
    std::sort(all.begin(), all.end(), [](Entity* a, Entity* b) { return a->m_creationOrder < b->m_creationOrder; });
    std::vector<Component*> comps;
    for (Entity* e : all) {
        e->m_inScene = true;
        e->m_isTemplate = false;
        m_entities.push_back(e);
        for (Component* c : e->m_componentPtrs) comps.push_back(c);
    }
    std::sort(comps.begin(), comps.end(),
              [](Component* a, Component* b) { return a->m_creationOrder < b->m_creationOrder; });
    for (Component* c : comps) {
        c->m_entity->m_inScene = true;
        registerComponent(c);
    }
    // Each one that runs joins the start queue from runCreateEnable.
    for (Component* c : comps)
        if (c->m_entity->m_activeInHierarchy && !c->m_destroyed) runCreateEnable(c);
}

void World::componentAttached(Component* c) {
    c->m_creationOrder = m_nextOrder++;
    Entity* e = c->m_entity;
    if (!e->m_inScene || e->m_isTemplate) return; // staged or template: registered on adoption
    registerComponent(c);
    if (e->m_activeInHierarchy && !e->m_destroying) runCreateEnable(c);
}

void World::registerComponent(Component* c) {
    // The component joins the scene's lists: all of them, its type's, and the hook lists it uses.
    m_components.push_back(c);
    uint32_t h = c->m_type->hooks;
    if (h & kHookUpdate) m_updateList.push_back(c);
    if (h & kHookLateUpdate) m_lateList.push_back(c);
    if (h & kHookGui) m_guiList.push_back(c);
    m_byType[c->m_type].push_back(c);
}

const std::vector<Component*>& World::componentsOf(const ComponentType& type) const {
    static const std::vector<Component*> empty;
    auto it = m_byType.find(&type);
    return it == m_byType.end() ? empty : it->second;
}

void World::findComponentsOfType(const ComponentType& type, std::vector<Component*>& out) const {
    for (Component* c : componentsOf(type))
        if (c && !c->m_destroyed && c->m_entity->isLive()) out.push_back(c);
}

void World::callHook(Component* c, uint32_t bit, Entity* other) {
    if (!(c->m_type->hooks & bit)) return;
    try {
        switch (bit) {
        case kHookCreate: c->onCreate(); break;
        case kHookEnable: c->onEnable(); break;
        case kHookStart: c->start(); break;
        case kHookUpdate: c->update(); break;
        case kHookLateUpdate: c->lateUpdate(); break;
        case kHookGui: c->onGui(); break;
        case kHookTrigger: c->onTriggerEnter(*other); break;
        case kHookDisable: c->onDisable(); break;
        case kHookDestroy: c->onDestroy(); break;
        default: break;
        }
    } catch (...) {
        componentFailed(c, hookName(bit), std::current_exception());
    }
}

void World::componentFailed(Component* c, const char* where, std::exception_ptr failure) {
    // One line, then the component is disabled: a fault repeating every frame would flood the log.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& ex) {
        logDiagf("%s.%s on %s: %s", c->m_type->name.c_str(), where, c->m_entity->name().c_str(), ex.what());
    } catch (...) {
        logDiagf("%s.%s on %s: unknown exception", c->m_type->name.c_str(), where, c->m_entity->name().c_str());
    }
    c->m_enabled = false;
}

void World::runCreateEnable(Component* c) {
    if (c->m_destroyed) return;
    if (!c->m_created) {
        c->m_created = true;
        callHook(c, kHookCreate);
    }
    if (c->m_enabled && !c->m_enableNotified && c->m_entity->m_activeInHierarchy && !c->m_destroyed) {
        c->m_enableNotified = true;
        callHook(c, kHookEnable);
    }
    // Every way into the running state passes here: queue it for its start. Components that do
    // not run wait outside the queue, so the start phase costs what became runnable, not what
    // lies dormant in pools and hidden panels.
    if (!c->m_started && c->isRunning()) m_pendingStart.push_back(c);
}

void World::runDisable(Component* c) {
    if (!c->m_enableNotified) return;
    c->m_enableNotified = false;
    callHook(c, kHookDisable);
}

void World::notifyActiveChanged(Entity& e, bool active) {
    if (m_events.enabled()) m_events.emit("active ", e.name() + (active ? " on" : " off"));
}

Entity* World::findTemplate(std::string_view name) const {
    for (Entity* t : m_templates)
        if (t->m_name == name) return t;
    return nullptr;
}

Entity* World::findWithTag(std::string_view tag) const {
    for (Entity* e : m_entities)
        if (e && e->isLive() && e->m_activeInHierarchy && e->m_tag == tag) return e;
    return nullptr;
}

Entity* World::findByName(std::string_view name) const {
    for (Entity* e : m_entities)
        if (e && e->isLive() && e->m_name == name) return e;
    return nullptr;
}

size_t World::liveEntityCount() const {
    size_t n = 0;
    for (Entity* e : m_entities)
        if (e && e->isLive()) ++n;
    return n;
}

// --- Destruction ----------------------------------------------------------------------------

void World::markDestroying(Entity* root) {
    // From now on the subtree gets no hooks but onDisable/onDestroy and is never found.
    root->m_destroying = true;
    for (Entity* c : root->m_children) markDestroying(c);
}

void World::destroy(Entity* entity, float delay) {
    if (!entity || entity->m_destroying) return;
    if (entity->m_isTemplate || !entity->m_inScene) return;
    if (delay <= 0) markDestroying(entity);
    m_destroyQueue.push_back({entity, m_time.time + double(std::max(0.0f, delay)), m_time.frameCount});
}

void World::destroyNow(Entity* e) {
    ENGINE_ASSERT(!e->m_dead, "an entity is destroyed twice");
    // Children first.
    while (!e->m_children.empty()) destroyNow(e->m_children.back());
    e->m_destroying = true;
    for (Component* c : e->m_componentPtrs) {
        if (c->m_destroyed) continue;
        if (c->m_enableNotified) {
            c->m_enableNotified = false;
            callHook(c, kHookDisable);
        }
        stopRoutines(c, 0, true, true);
        stopRoutines(c, 0, false, true);
        callHook(c, kHookDestroy);
        c->m_destroyed = true;
    }
    for (WorldSystem* s : m_systems) s->entityDestroyed(*e);
    // Handles read empty from here on. The lists drop the entity and its components at the next
    // compaction, in one pass each, and only then is it freed: dropping it from every list here
    // would scan them once per entity, and a scene of many entities would unload in quadratic time.
    for (Component* c : e->m_componentPtrs) c->leaveObjectTable();
    e->leaveObjectTable();
    e->m_dead = true;
    if (Entity* parent = e->m_parent) {
        auto& sib = parent->m_children;
        // Children go from the back, so this is usually the last one.
        if (!sib.empty() && sib.back() == e)
            sib.pop_back();
        else
            sib.erase(std::find(sib.begin(), sib.end(), e));
        e->m_parent = nullptr;
    }
    m_dead.push_back(e);
    m_dirty = true;
}

void World::flushDestroy() {
    // onDestroy may destroy more: loop until nothing due is left.
    m_flushing = true;
    bool any = true;
    while (any) {
        any = false;
        for (size_t i = 0; i < m_destroyQueue.size(); ++i) {
            PendingDestroy d = m_destroyQueue[i];
            if (!d.entity || d.entity->m_dead) continue;
            if (m_time.time + 1e-6 < d.untilTime) continue;
            m_destroyQueue[i].entity = nullptr;
            destroyNow(d.entity);
            any = true;
        }
    }
    m_flushing = false;
    m_destroyQueue.erase(std::remove_if(m_destroyQueue.begin(), m_destroyQueue.end(),
                                        [](const PendingDestroy& d) { return !d.entity || d.entity->m_dead; }),
                         m_destroyQueue.end());
}

void World::compact() {
    if (!m_dirty) return;
    m_dirty = false;
    auto gone = [](const Component* c) { return !c || c->m_destroyed; };
    eraseIf(m_components, gone);
    eraseIf(m_updateList, gone);
    eraseIf(m_lateList, gone);
    eraseIf(m_guiList, gone);
    eraseIf(m_pendingStart, gone);
    for (auto& [t, v] : m_byType) eraseIf(v, gone);
    eraseIf(m_entities, [](const Entity* e) { return !e || e->m_dead; });
    std::erase_if(m_destroyQueue, [](const PendingDestroy& d) { return d.entity && d.entity->m_dead; });
    // No list holds the dead any more. While destructions are being flushed one of them may still
    // be on the stack (a scene loaded from an onDestroy): those are freed by the next compaction.
    if (m_flushing) {
        m_dirty = !m_dead.empty();
        return;
    }
    std::vector<Entity*> dead;
    dead.swap(m_dead);
    for (Entity* e : dead) delete e;
}

// --- The frame ------------------------------------------------------------------------------

void World::addSystem(WorldSystem* system) {
    if (std::find(m_systems.begin(), m_systems.end(), system) == m_systems.end()) m_systems.push_back(system);
}

void World::removeSystem(WorldSystem* system) {
    m_systems.erase(std::remove(m_systems.begin(), m_systems.end(), system), m_systems.end());
}

void World::runSystems(Phase p) {
    for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->phase(p);
}

void World::runPhaseStart() {
    auto byOrder = [](const Component* a, const Component* b) { return a->m_creationOrder < b->m_creationOrder; };
    while (!m_pendingStart.empty()) {
        // One pass over what is queued, in creation order. Components created during the pass
        // wait for the next one; one that existed before it and is made runnable by a start
        // joins this pass if it comes later in creation order (as a scan of every component would
        // meet it), else the next one.
        m_snapshot.clear();
        for (Component* c : m_pendingStart)
            if (c) m_snapshot.push_back(c);
        m_pendingStart.clear();
        std::sort(m_snapshot.begin(), m_snapshot.end(), byOrder);
        m_snapshot.erase(std::unique(m_snapshot.begin(), m_snapshot.end()), m_snapshot.end());
        const uint64_t passBegin = m_nextOrder;
        for (size_t i = 0; i < m_snapshot.size(); ++i) {
            Component* c = m_snapshot[i];
            // Not running: dropped; runCreateEnable queues it again when it runs.
            if (c->m_started || c->m_destroyed || !c->isRunning()) continue;
            const uint64_t order = c->m_creationOrder;
            c->m_started = true;
            callHook(c, kHookStart);
            if (m_afterStart && !c->m_destroyed) m_afterStart(*c);
            if (m_pendingStart.empty()) continue;
            size_t w = 0;
            for (Component* p : m_pendingStart) {
                if (p && p->m_creationOrder > order && p->m_creationOrder < passBegin)
                    m_snapshot.insert(std::upper_bound(m_snapshot.begin() + long(i) + 1, m_snapshot.end(), p, byOrder),
                                      p);
                else
                    m_pendingStart[w++] = p;
            }
            m_pendingStart.resize(w);
        }
    }
}

void World::runPhaseHook(uint32_t bit) {
    std::vector<Component*>& list = bit == kHookUpdate ? m_updateList : bit == kHookLateUpdate ? m_lateList : m_guiList;
    // Snapshot of what runs at the phase's start: a component activated during the phase waits.
    m_snapshot.clear();
    for (Component* c : list)
        if (c && c->m_started && c->isRunning()) m_snapshot.push_back(c);
    for (size_t i = 0; i < m_snapshot.size(); ++i) {
        Component* c = m_snapshot[i];
        if (!c->isRunning()) continue;
        callHook(c, bit);
    }
}

void World::step(double unscaledDt) {
    g_current = this;
    // Time is fixed for the whole frame from the time scale in force now.
    float dt = float(std::min(unscaledDt, 1.0 / 3.0));
    if (dt < 0) dt = 0;
    m_time.frameCount++;
    m_time.unscaledDeltaTime = dt;
    m_time.averageFrame = m_time.frameCount == 1 ? dt : m_time.averageFrame + 0.2f * (dt - m_time.averageFrame);
    float scale = m_time.timeScale;
    m_time.deltaTime = dt * scale;
    m_time.smoothDeltaTime = m_time.averageFrame * scale;
    m_time.time += double(m_time.deltaTime);
    m_time.unscaledTime += double(dt);
    detail::setRoutineClock(m_time.frameCount, m_time.time);

    runSystems(Phase::FrameBegin);
    runPhaseStart();
    runSystems(Phase::BeforeUpdate);
    runPhaseHook(kHookUpdate);
    runPhaseRoutines();
    runSystems(Phase::Animation);
    runPhaseHook(kHookLateUpdate);
    runPhaseHook(kHookGui);
    runSystems(Phase::Gui);
    runSystems(Phase::Physics);
    flushDestroy();
    if (m_hasPendingScene) performSceneLoad();
    compact();
    runSystems(Phase::FrameEnd);
}

void World::dispatchTrigger(Component* c, Entity& other) {
    if (c && c->isRunning()) callHook(c, kHookTrigger, &other);
}

} // namespace engine
