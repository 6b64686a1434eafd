// The world's frame: starts, hooks, routines, systems, destruction and scene loads, in that order.
#include "engine/core/World.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <unordered_map>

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

template <class T> void eraseNulls(std::vector<T*>& v) { v.erase(std::remove(v.begin(), v.end(), nullptr), v.end()); }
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
        if (e && !e->m_parent) roots.push_back(e);
    for (Entity* e : roots) delete e;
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

void World::discardStaged(const std::vector<Entity*>& roots) {
    for (Entity* r : roots) {
        auto it = std::find(m_staged.begin(), m_staged.end(), r);
        if (it != m_staged.end()) m_staged.erase(it);
        delete r;
    }
}

namespace {
void collectPreOrder(Entity* e, std::vector<Entity*>& out) {
    out.push_back(e);
    for (Entity* c : e->children()) collectPreOrder(c, out);
}
} // namespace

void World::adoptStaged(const std::vector<Entity*>& roots) {
    std::vector<Entity*> all;
    for (Entity* r : roots) {
        auto it = std::find(m_staged.begin(), m_staged.end(), r);
        if (it != m_staged.end()) m_staged.erase(it);
        collectPreOrder(r, all);
    }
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
        m_components.push_back(c);
        uint32_t h = c->m_type->hooks;
        if (h & kHookUpdate) m_updateList.push_back(c);
        if (h & kHookLateUpdate) m_lateList.push_back(c);
        if (h & kHookGui) m_guiList.push_back(c);
        m_byType[c->m_type].push_back(c);
    }
    // Each one that runs joins the start queue from runCreateEnable.
    for (Component* c : comps)
        if (c->m_entity->m_activeInHierarchy && !c->m_destroyed) runCreateEnable(c);
}

void World::componentAttached(Component* c) {
    c->m_creationOrder = m_nextOrder++;
    Entity* e = c->m_entity;
    if (!e->m_inScene || e->m_isTemplate) return; // staged or template: registered on adoption
    m_components.push_back(c);
    uint32_t h = c->m_type->hooks;
    if (h & kHookUpdate) m_updateList.push_back(c);
    if (h & kHookLateUpdate) m_lateList.push_back(c);
    if (h & kHookGui) m_guiList.push_back(c);
    m_byType[c->m_type].push_back(c);
    if (e->m_activeInHierarchy && !e->m_destroying) runCreateEnable(c);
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
    } catch (const std::exception& ex) {
        logDiagf("%s.%s on %s: %s", c->m_type->name.c_str(), hookName(bit), c->m_entity->name().c_str(), ex.what());
        c->m_enabled = false;
    } catch (...) {
        logDiagf("%s.%s on %s: unknown exception", c->m_type->name.c_str(), hookName(bit),
                 c->m_entity->name().c_str());
        c->m_enabled = false;
    }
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
    if (m_events.enabled()) m_events.emit(active ? "active " : "active ", e.name() + (active ? " on" : " off"));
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

// --- Cloning --------------------------------------------------------------------------------

namespace {
// Rewrites handles that point inside the copied tree so they point at the copy.
class RemapVisitor final : public WalkingVisitor {
public:
    explicit RemapVisitor(const std::unordered_map<const Object*, Object*>& map) : m_map(map) {}
    void visitRef(const char*, RefBase& ref, const RefTarget&) override {
        Object* o = ref.object();
        if (!o) return;
        auto it = m_map.find(o);
        if (it != m_map.end()) ref.set(it->second);
    }

private:
    const std::unordered_map<const Object*, Object*>& m_map;
};

} // namespace

Entity* World::copyTree(const Entity& source) {
    std::unordered_map<const Object*, Object*> map;
    std::vector<Component*> newComps;
    // Copy the tree detached: no hooks run until every reference is remapped.
    auto copyOne = [&](auto& self, const Entity& src, Entity* dstParent) -> Entity* {
        Entity* e = newEntity(src.m_name, dstParent);
        e->m_tag = src.m_tag;
        e->m_activeSelf = src.m_activeSelf;
        e->m_activeInHierarchy = src.m_activeSelf && (dstParent ? dstParent->m_activeInHierarchy : true);
        e->m_isTemplate = false;
        e->m_transform.m_localPosition = src.m_transform.m_localPosition;
        e->m_transform.m_localRotation = src.m_transform.m_localRotation;
        e->m_transform.m_localScale = src.m_transform.m_localScale;
        e->m_transform.m_localEuler = src.m_transform.m_localEuler;
        e->m_transform.m_localEulerValid = src.m_transform.m_localEulerValid;
        map[&src] = e;
        for (Component* c : src.m_componentPtrs) {
            if (c->m_destroyed || !c->m_type->copy) continue;
            std::unique_ptr<Component> copy = c->m_type->copy(*c);
            copy->m_type = c->m_type;
            copy->m_entity = e;
            copy->m_creationOrder = m_nextOrder++;
            map[c] = copy.get();
            newComps.push_back(copy.get());
            e->m_componentPtrs.push_back(copy.get());
            e->m_components.push_back(std::move(copy));
        }
        for (Entity* ch : src.m_children) self(self, *ch, e);
        return e;
    };
    Entity* root = copyOne(copyOne, source, nullptr);
    RemapVisitor remap(map);
    for (Component* c : newComps) c->visit(remap);
    return root;
}

void World::attachCopy(Entity* root, Entity* parent) {
    root->m_transform.touch();
    if (!parent) return;
    root->m_parent = parent;
    parent->m_children.push_back(root);
    root->m_activeInHierarchy = root->m_activeSelf && parent->m_activeInHierarchy;
    for (Entity* ch : root->m_children) ch->updateActiveInHierarchy(root->m_activeInHierarchy, false);
}

Entity* World::clone(const Entity& source, const glm::vec3& position, const glm::quat& rotation, Entity* parent) {
    Entity* root = copyTree(source);
    root->m_transform.setLocalPosition(position);
    root->m_transform.setLocalRotation(rotation);
    if (rotation == glm::quat(1, 0, 0, 0)) {
        root->m_transform.m_localEuler = glm::vec3(0);
        root->m_transform.m_localEulerValid = true;
    }
    attachCopy(root, parent);
    if (parent && !parent->isLive()) return root; // copied into a staged or template tree
    // Make it live: registered first, then its onCreate/onEnable run in creation order.
    m_staged.push_back(root);
    adoptStaged({root});
    return root;
}

Entity* World::cloneStaged(const Entity& source, Entity* parent) {
    Entity* root = copyTree(source);
    attachCopy(root, parent);
    if (!parent) m_staged.push_back(root);
    return root;
}

// --- Destruction ----------------------------------------------------------------------------

void World::destroy(Entity* entity, float delay) {
    if (!entity || entity->m_destroying) return;
    if (entity->m_isTemplate || !entity->m_inScene) return;
    if (delay <= 0) {
        // From now on it gets no hooks but onDisable/onDestroy and is never found.
        std::vector<Entity*> sub;
        collectPreOrder(entity, sub);
        for (Entity* e : sub) e->m_destroying = true;
    }
    m_destroyQueue.push_back({entity, m_time.time + double(std::max(0.0f, delay)), m_time.frameCount});
}

void World::destroyNow(Entity* e) {
    // Children first.
    while (!e->m_children.empty()) {
        Entity* c = e->m_children.back();
        destroyNow(c);
    }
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
    // Drop from every list (compaction removes the nulls at the end of the frame).
    for (Component* c : e->m_componentPtrs) {
        auto nullOut = [c](std::vector<Component*>& v) {
            for (auto& p : v)
                if (p == c) p = nullptr;
        };
        nullOut(m_components);
        uint32_t h = c->m_type->hooks;
        if (h & kHookUpdate) nullOut(m_updateList);
        if (h & kHookLateUpdate) nullOut(m_lateList);
        if (h & kHookGui) nullOut(m_guiList);
        nullOut(m_pendingStart);
        nullOut(m_byType[c->m_type]);
    }
    for (auto& p : m_entities)
        if (p == e) p = nullptr;
    for (auto& d : m_destroyQueue)
        if (d.entity == e) d.entity = nullptr;
    if (e->m_parent) {
        auto& sib = e->m_parent->m_children;
        sib.erase(std::remove(sib.begin(), sib.end(), e), sib.end());
        e->m_parent = nullptr;
    }
    m_dirty = true;
    delete e;
}

void World::flushDestroy() {
    // onDestroy may destroy more: loop until nothing due is left.
    bool any = true;
    while (any) {
        any = false;
        for (size_t i = 0; i < m_destroyQueue.size(); ++i) {
            PendingDestroy d = m_destroyQueue[i];
            if (!d.entity) continue;
            if (m_time.time + 1e-6 < d.untilTime) continue;
            m_destroyQueue[i].entity = nullptr;
            destroyNow(d.entity);
            any = true;
        }
    }
    m_destroyQueue.erase(std::remove_if(m_destroyQueue.begin(), m_destroyQueue.end(),
                                        [](const PendingDestroy& d) { return d.entity == nullptr; }),
                         m_destroyQueue.end());
}

void World::compact() {
    if (!m_dirty) return;
    m_dirty = false;
    eraseNulls(m_components);
    eraseNulls(m_updateList);
    eraseNulls(m_lateList);
    eraseNulls(m_guiList);
    eraseNulls(m_pendingStart);
    eraseNulls(m_entities);
    for (auto& [t, v] : m_byType) eraseNulls(v);
}

// --- Routines -------------------------------------------------------------------------------

void World::registerRoutine(Component* owner, uint32_t id, Routine::Handle h, bool isInvoke, InplaceFunction call,
                            double until) {
    uint32_t slot;
    if (!m_freeRoutines.empty()) {
        slot = m_freeRoutines.back();
        m_freeRoutines.pop_back();
    } else {
        slot = uint32_t(m_routines.size());
        m_routines.emplace_back();
    }
    RoutineSlot& s = m_routines[slot];
    s.owner = owner;
    s.nameId = id;
    s.handle = h;
    s.isInvoke = isInvoke;
    s.stopped = false;
    s.running = 0;
    s.call = call;
    s.untilTime = until;
    s.startFrame = m_time.frameCount;
    if (isInvoke) {
        m_waiting.push_back(slot);
        return;
    }
    // The first step runs at once, in whatever phase the caller is.
    resumeRoutine(slot);
}

void World::resumeRoutine(uint32_t slot) {
    {
        RoutineSlot& s = m_routines[slot];
        s.running++;
        Routine::Handle h = s.handle;
        // Waits record this world's clock (several worlds may exist in tests).
        detail::setRoutineClock(m_time.frameCount, m_time.time);
        h.resume();
    }
    RoutineSlot& s = m_routines[slot]; // the vector may have grown during the resume
    s.running--;
    Routine::Handle h = s.handle;
    if (h && h.promise().exception) {
        try {
            std::rethrow_exception(h.promise().exception);
        } catch (const std::exception& ex) {
            logDiagf("%s.routine on %s: %s", s.owner->m_type->name.c_str(), s.owner->m_entity->name().c_str(),
                     ex.what());
        } catch (...) {
        }
        s.stopped = true;
    }
    if (s.stopped || !h || h.done()) {
        freeRoutine(slot);
        return;
    }
    m_waiting.push_back(slot);
}

void World::freeRoutine(uint32_t slot) {
    RoutineSlot& s = m_routines[slot];
    if (s.handle) s.handle.destroy();
    s.handle = {};
    s.owner = nullptr;
    s.stopped = true;
    s.call = {};
    m_freeRoutines.push_back(slot);
}

bool World::routineDue(const RoutineSlot& s) const {
    if (s.isInvoke) return m_time.frameCount > s.startFrame && m_time.time + 1e-6 >= s.untilTime;
    const RoutineWait& w = s.handle.promise().wait;
    if (m_time.frameCount <= w.frame) return false;
    if (w.kind == RoutineWait::Seconds) return m_time.time + 1e-6 >= w.untilTime;
    return true;
}

void World::runPhaseRoutines() {
    // Resume in the order the routines began waiting; new waits during the phase go last.
    m_phaseRoutines.clear();
    m_phaseRoutines.swap(m_waiting);
    m_waitingNext.clear();
    for (uint32_t slot : m_phaseRoutines) {
        RoutineSlot& s = m_routines[slot];
        if (s.stopped || !s.owner) {
            if (s.owner || s.handle) freeRoutine(slot);
            continue;
        }
        if (!routineDue(s)) {
            m_waitingNext.push_back(slot);
            continue;
        }
        if (s.isInvoke) {
            InplaceFunction call = s.call;
            Component* owner = s.owner;
            freeRoutine(slot);
            if (owner->m_destroyed) continue;
            try {
                call();
            } catch (const std::exception& ex) {
                logDiagf("%s.invoke on %s: %s", owner->m_type->name.c_str(), owner->m_entity->name().c_str(),
                         ex.what());
            }
            continue;
        }
        resumeRoutine(slot);
    }
    // Not-yet-due routines keep their place ahead of those that began waiting during this phase.
    m_waitingNext.insert(m_waitingNext.end(), m_waiting.begin(), m_waiting.end());
    m_waiting.swap(m_waitingNext);
}

void World::stopRoutines(Component* owner, uint32_t id, bool invokes, bool all) {
    for (uint32_t i = 0; i < m_routines.size(); ++i) {
        RoutineSlot& s = m_routines[i];
        if (s.owner != owner || s.stopped || s.isInvoke != invokes) continue;
        if (!all && s.nameId != id) continue;
        s.stopped = true;
        // A routine on the stack (stopping itself) is freed when its resume returns; others
        // keep their slot until the routine phase drops it from the waiting list.
        if (s.running == 0 && s.handle) {
            s.handle.destroy();
            s.handle = {};
        }
    }
}

int World::countRoutines(const Component* owner, uint32_t id, bool invokes) const {
    int n = 0;
    for (const RoutineSlot& s : m_routines)
        if (s.owner == owner && !s.stopped && s.isInvoke == invokes && (id == 0 || s.nameId == id)) ++n;
    return n;
}

size_t World::routineCount() const {
    size_t n = 0;
    for (const RoutineSlot& s : m_routines)
        if (s.owner && !s.stopped) ++n;
    return n;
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
                    m_snapshot.insert(std::upper_bound(m_snapshot.begin() + long(i) + 1, m_snapshot.end(), p, byOrder), p);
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

// --- Scenes ---------------------------------------------------------------------------------

void World::loadScene(std::string_view name) {
    if (!m_sceneSource) {
        logDiagf("scene load of '%.*s' ignored: no scenes", int(name.size()), name.data());
        return;
    }
    const auto& list = m_sceneSource->buildList();
    if (std::find(list.begin(), list.end(), name) == list.end()) {
        logDiagf("scene '%.*s' is not in the build list; load ignored", int(name.size()), name.data());
        return;
    }
    m_pendingScene = std::string(name);
    m_hasPendingScene = true;
}

void World::loadScene(int buildIndex) {
    if (!m_sceneSource || buildIndex < 0 || size_t(buildIndex) >= m_sceneSource->buildList().size()) {
        logDiagf("scene build index %d is not in the build list; load ignored", buildIndex);
        return;
    }
    m_pendingScene = m_sceneSource->buildList()[size_t(buildIndex)];
    m_hasPendingScene = true;
}

int World::sceneBuildIndex() const {
    if (!m_sceneSource) return -1;
    const auto& list = m_sceneSource->buildList();
    auto it = std::find(list.begin(), list.end(), m_sceneName);
    return it == list.end() ? -1 : int(it - list.begin());
}

void World::performSceneLoad() {
    m_hasPendingScene = false;
    std::string name = m_pendingScene;
    loadSceneNow(name);
}

bool World::loadSceneNow(const std::string& name, std::string* error) {
    if (!m_sceneSource) return false;
    std::vector<Entity*> roots;
    try {
        // Parse the whole scene before touching the running one.
        roots = m_sceneSource->stageScene(*this, name);
    } catch (const std::exception& ex) {
        if (error)
            *error = ex.what();
        else
            logDiag(ex.what());
        return false;
    }
    std::vector<Entity*> old;
    for (Entity* e : m_entities)
        if (e && !e->m_parent && !e->m_dontDestroyOnLoad) old.push_back(e);
    for (Entity* e : old) {
        std::vector<Entity*> sub;
        collectPreOrder(e, sub);
        for (Entity* s : sub) s->m_destroying = true;
    }
    for (Entity* e : old) destroyNow(e);
    compact();
    m_sceneName = name;
    adoptStaged(roots);
    if (m_events.enabled()) m_events.emit("scene ", name);
    if (m_sceneLoaded) m_sceneLoaded(name);
    return true;
}

void World::log(std::string_view text) { logGame(text); }

void World::shutdown() {
    std::vector<Entity*> roots;
    for (Entity* e : m_entities)
        if (e && !e->m_parent) roots.push_back(e);
    for (Entity* e : roots) {
        std::vector<Entity*> sub;
        collectPreOrder(e, sub);
        for (Entity* s : sub) s->m_destroying = true;
    }
    for (Entity* e : roots) destroyNow(e);
    m_destroyQueue.clear();
    compact();
    for (Entity* e : m_templates) delete e;
    m_templates.clear();
    for (Entity* e : m_staged) delete e;
    m_staged.clear();
}

} // namespace engine
