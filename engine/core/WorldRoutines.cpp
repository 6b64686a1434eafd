// Routines: slots of the running coroutines and delayed invokes, resumed in the order they began
// waiting.
#include <exception>

#include "engine/core/Assert.h"
#include "engine/core/World.h"

namespace engine {

namespace detail {
void setRoutineClock(int64_t frame, double time);
}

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
    ENGINE_ASSERT(!s.owner && !s.handle, "a free routine slot is still in use");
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
        ENGINE_ASSERT(s.owner && s.handle && !s.handle.done(), "a free or finished routine slot is resumed");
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
        std::exception_ptr failure = h.promise().exception;
        h.promise().exception = nullptr;
        s.stopped = true;
        componentFailed(s.owner, "routine", failure);
    }
    if (s.stopped || !h || h.done()) {
        freeRoutine(slot);
        return;
    }
    m_waiting.push_back(slot);
}

void World::freeRoutine(uint32_t slot) {
    RoutineSlot& s = m_routines[slot];
    ENGINE_ASSERT(s.owner || s.handle, "a routine slot is freed twice");
    ENGINE_ASSERT(s.running == 0, "a routine slot is freed while its routine runs");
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
            } catch (...) {
                componentFailed(owner, "invoke", std::current_exception());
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

} // namespace engine
