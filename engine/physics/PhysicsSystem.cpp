// Physics phase: refresh the placement of the triggers that moved (transform stamps tell which),
// keep them bucketed in an xz hash grid, sweep each mover's capsule and the triggers riding on it
// against the triggers near their paths, and raise onTriggerEnter for pairs that did not overlap
// at the last phase.
#include "engine/physics/PhysicsSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/BoxTrigger.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/SphereTrigger.h"
#include "engine/physics/detail/Geometry.h"

namespace engine {

using namespace physics;

namespace {

// Sweeps take at most this many samples per path segment.
constexpr int kMaxSweepSteps = 128;
// A volume spanning more cells than this is kept off the grid and tested against every query.
constexpr int kMaxCellsPerVolume = 64;
// A query spanning more cells than this scans every placed trigger instead.
constexpr int kMaxQueryCells = 256;

// Component::isRunning without the call: this runs for every registered volume every frame.
inline bool running(const Component& c) {
    const Entity& e = c.entity();
    return c.enabled() && !c.isDestroyed() && e.activeInHierarchy() && e.isLive();
}

uint64_t pairKey(uint32_t a, uint32_t b) { return a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a; }

} // namespace

PhysicsSystem::PhysicsSystem(World& world) : m_world(world) {
    m_triggers.reserve(1024);
    m_checks.reserve(1024);
    m_freeTriggers.reserve(1024);
    m_awake.reserve(1024);
    m_quiet.reserve(1024);
    m_colliders.reserve(128);
    m_freeColliders.reserve(128);
    m_movers.reserve(4);
    m_freeMovers.reserve(4);
    m_oversize.reserve(16);
    m_riders.reserve(16);
    m_riderSlots.reserve(16);
    m_candidates.reserve(256);
    m_lastPairs.reserve(64);
    m_pairs.reserve(64);
    m_entries.reserve(64);
    world.addSystem(this);
    world.setService<PhysicsSystem>(this);
    // Volumes that were already running before the service existed.
    std::vector<Component*> running;
    world.findComponents(running);
    for (Component* c : running) {
        if (!c->isRunning()) continue;
        if (auto* t = dynamic_cast<TriggerVolume*>(c))
            addTrigger(*t);
        else if (auto* bc = dynamic_cast<BoxCollider*>(c))
            addCollider(*bc);
        else if (auto* m = dynamic_cast<CharacterMover*>(c))
            addMover(*m);
    }
}

PhysicsSystem::~PhysicsSystem() {
    for (TriggerSlot& s : m_triggers)
        if (s.volume) s.volume->m_physicsSlot = -1;
    for (ColliderSlot& s : m_colliders)
        if (s.collider) s.collider->m_physicsSlot = -1;
    for (MoverSlot& s : m_movers)
        if (s.mover) s.mover->m_physicsSlot = -1;
    m_world.removeSystem(this);
    if (m_world.service<PhysicsSystem>() == this) m_world.setService<PhysicsSystem>(nullptr);
}

// Registration ---------------------------------------------------------------------------------

void PhysicsSystem::addTrigger(TriggerVolume& t) {
    if (t.m_physicsSlot >= 0 && size_t(t.m_physicsSlot) < m_triggers.size() && m_triggers[t.m_physicsSlot].volume == &t)
        return;
    int32_t slot;
    if (!m_freeTriggers.empty()) {
        slot = m_freeTriggers.back();
        m_freeTriggers.pop_back();
    } else {
        slot = int32_t(m_triggers.size());
        m_triggers.emplace_back();
        m_checks.emplace_back();
    }
    TriggerSlot& s = m_triggers[slot];
    s = TriggerSlot{};
    s.volume = &t;
    s.box = dynamic_cast<BoxTrigger*>(&t);
    s.sphere = s.box ? nullptr : dynamic_cast<SphereTrigger*>(&t);
    s.serial = m_nextSerial++;
    TriggerCheck& c = m_checks[slot];
    c = TriggerCheck{};
    c.entity = &t.entity();
    c.volume = &t;
    c.addedFrame = m_world.time().frameCount;
    if (s.box) {
        c.center = &s.box->center.x;
        c.extent = &s.box->size.x;
        c.extentFloats = 3;
    } else if (s.sphere) {
        c.center = &s.sphere->center.x;
        c.extent = &s.sphere->radius;
        c.extentFloats = 1;
    }
    // 6 floats (box) or 4 (sphere) in a row: 3 or 2 eight-byte words.
    if (c.extentFloats && c.extent == c.center + 3) c.packedWords = c.extentFloats == 3 ? 3 : 2;
    m_awake.push_back(slot);
    m_awakeUnsorted = true;
    t.m_physicsSlot = slot;
}

void PhysicsSystem::removeTrigger(TriggerVolume& t) {
    int32_t slot = t.m_physicsSlot;
    t.m_physicsSlot = -1;
    if (slot < 0 || size_t(slot) >= m_triggers.size() || m_triggers[slot].volume != &t) return;
    setHome(slot, Home::None);
    if (m_checks[slot].quiet >= 0) wakeQuiet(size_t(m_checks[slot].quiet));
    auto awake = std::find(m_awake.begin(), m_awake.end(), slot);
    if (awake != m_awake.end()) m_awake.erase(awake);
    m_triggers[slot] = TriggerSlot{};
    m_checks[slot] = TriggerCheck{};
    m_freeTriggers.push_back(slot);
}

void PhysicsSystem::addCollider(BoxCollider& c) {
    if (c.m_physicsSlot >= 0 && size_t(c.m_physicsSlot) < m_colliders.size() &&
        m_colliders[c.m_physicsSlot].collider == &c)
        return;
    int32_t slot;
    if (!m_freeColliders.empty()) {
        slot = m_freeColliders.back();
        m_freeColliders.pop_back();
    } else {
        slot = int32_t(m_colliders.size());
        m_colliders.emplace_back();
    }
    ColliderSlot& s = m_colliders[slot];
    s = ColliderSlot{};
    s.collider = &c;
    s.shape = c.worldShape();
    shapeBounds(s.shape, s.boundsMin, s.boundsMax);
    c.m_physicsSlot = slot;
}

void PhysicsSystem::removeCollider(BoxCollider& c) {
    int32_t slot = c.m_physicsSlot;
    c.m_physicsSlot = -1;
    if (slot < 0 || size_t(slot) >= m_colliders.size() || m_colliders[slot].collider != &c) return;
    m_colliders[slot].collider = nullptr;
    m_freeColliders.push_back(slot);
}

void PhysicsSystem::addMover(CharacterMover& m) {
    if (m.m_physicsSlot >= 0 && size_t(m.m_physicsSlot) < m_movers.size() && m_movers[m.m_physicsSlot].mover == &m)
        return;
    int32_t slot;
    if (!m_freeMovers.empty()) {
        slot = m_freeMovers.back();
        m_freeMovers.pop_back();
    } else {
        slot = int32_t(m_movers.size());
        m_movers.emplace_back();
    }
    m_movers[slot] = MoverSlot{&m, m_nextSerial++, m_world.time().frameCount};
    m.m_physicsSlot = slot;
    ++m_moversEpoch;
}

void PhysicsSystem::removeMover(CharacterMover& m) {
    int32_t slot = m.m_physicsSlot;
    m.m_physicsSlot = -1;
    if (slot < 0 || size_t(slot) >= m_movers.size() || m_movers[slot].mover != &m) return;
    m_movers[slot] = MoverSlot{};
    m_freeMovers.push_back(slot);
    ++m_moversEpoch;
}

// Physics phase ---------------------------------------------------------------------------------

void PhysicsSystem::phase(Phase p) {
    if (p == Phase::Physics) runPhysics();
}

// True when the trigger's local box or sphere is, bit for bit, the one it was placed with (a
// change of sign of a zero or a NaN counts as a change: a needless refresh, never a missed one).
template <class Check> inline bool sameLocalShape(const Check& c) {
    if (c.packedWords) {
        // Centre and extent lie side by side in the volume, as in local: compare 8 bytes at a time.
        const char* f = reinterpret_cast<const char*>(c.center);
        const char* l = reinterpret_cast<const char*>(c.local);
        uint64_t x0, x1, y0, y1;
        std::memcpy(&x0, f, 8);
        std::memcpy(&y0, l, 8);
        std::memcpy(&x1, f + 8, 8);
        std::memcpy(&y1, l + 8, 8);
        uint64_t d = (x0 ^ y0) | (x1 ^ y1);
        if (c.packedWords == 3) {
            std::memcpy(&x0, f + 16, 8);
            std::memcpy(&y0, l + 16, 8);
            d |= x0 ^ y0;
        }
        return d == 0;
    }
    if (c.extentFloats == 3)
        return std::memcmp(c.center, c.local, 3 * sizeof(float)) == 0 &&
               std::memcmp(c.extent, c.local + 3, 3 * sizeof(float)) == 0;
    if (c.extentFloats == 1)
        return std::memcmp(c.center, c.local, 3 * sizeof(float)) == 0 &&
               std::memcmp(c.extent, c.local + 3, sizeof(float)) == 0;
    return false; // another kind of volume: placed every frame
}

// Recomputes a trigger's world shape for the transform chain stamp v and its local fields now.
void PhysicsSystem::refreshTrigger(TriggerSlot& s, TriggerCheck& c, uint64_t v) {
    c.shapeValid = true;
    c.version = v;
    if (c.extentFloats) {
        std::memcpy(c.local, c.center, 3 * sizeof(float));
        std::memcpy(c.local + 3, c.extent, c.extentFloats * sizeof(float));
    }
    s.shape = s.volume->worldShape();
    s.finiteShape = finite(s.shape.center) && finite(s.shape.half) && finite(s.shape.axis[0]) &&
                    finite(s.shape.axis[1]) && finite(s.shape.axis[2]);
    if (s.finiteShape) shapeBounds(s.shape, s.boundsMin, s.boundsMax);
}

// The movers whose entity is the trigger's or one of its ancestors: the trigger rides on them.
void PhysicsSystem::findRiderMovers(TriggerSlot& s) const {
    s.riderMask = 0;
    s.riderBeyond = false;
    for (const Entity* e = &s.volume->entity(); e; e = e->parent())
        for (int32_t mi = 0; mi < int32_t(m_movers.size()); ++mi) {
            const CharacterMover* m = m_movers[mi].mover;
            if (!m || &m->entity() != e) continue;
            if (mi < 64)
                s.riderMask |= uint64_t(1) << mi;
            else
                s.riderBeyond = true;
        }
}

// The first mover (by slot) taking part in this phase that the trigger rides on, or -1.
int32_t PhysicsSystem::riderOf(const TriggerSlot& s) const {
    for (uint64_t m = s.riderMask; m; m &= m - 1) {
        int32_t mi = __builtin_ctzll(m);
        if (m_movers[mi].active) return mi;
    }
    if (s.riderBeyond) {
        for (int32_t mi = 64; mi < int32_t(m_movers.size()); ++mi) {
            if (!m_movers[mi].active) continue;
            for (const Entity* e = &s.volume->entity(); e; e = e->parent())
                if (&m_movers[mi].mover->entity() == e) return mi;
        }
    }
    return -1;
}

void PhysicsSystem::setHome(int32_t slot, Home home) {
    TriggerSlot& s = m_triggers[slot];
    if (s.home == Home::Oversize && home != Home::Oversize)
        m_oversize.erase(std::find(m_oversize.begin(), m_oversize.end(), slot));
    if (s.home == Home::Grid && home != Home::Grid) m_grid.remove(slot);
    if (s.home == Home::Rider && home != Home::Rider) {
        m_riderSlots.erase(std::find(m_riderSlots.begin(), m_riderSlots.end(), slot));
        s.rider = -1;
    }
    if (home == Home::Rider && s.home != Home::Rider) m_riderSlots.push_back(slot);
    if (home == Home::Grid)
        m_grid.place(slot, TriggerGrid::rangeOf(s.boundsMin, s.boundsMax));
    else if (home == Home::Oversize && s.home != Home::Oversize)
        m_oversize.push_back(slot);
    s.home = home;
}

// Moves a volume checked in full to the quiet list (it stays placed as it is).
void PhysicsSystem::quieten(int32_t slot) {
    TriggerCheck& c = m_checks[slot];
    QuietTrigger q;
    q.transform = &c.entity->transform();
    q.fields = reinterpret_cast<const char*>(c.center);
    q.entity = c.entity;
    q.volume = c.volume;
    q.stamp = c.version;
    std::memcpy(q.local, c.local, size_t(c.packedWords) * 8);
    q.slot = slot;
    q.words = c.packedWords;
    q.parented = c.entity->parent() != nullptr;
    c.quiet = int32_t(m_quiet.size());
    m_quiet.push_back(q);
}

// Takes a quiet volume back to the full check (m_awake is sorted again before the next walk).
void PhysicsSystem::wakeQuiet(size_t index) {
    const int32_t slot = m_quiet[index].slot;
    m_checks[slot].quiet = -1;
    m_awake.push_back(slot);
    m_awakeUnsorted = true;
    if (index + 1 != m_quiet.size()) {
        m_quiet[index] = m_quiet.back();
        m_checks[m_quiet[index].slot].quiet = int32_t(index);
    }
    m_quiet.pop_back();
}

void PhysicsSystem::placeTriggers() {
    const int64_t frame = m_world.time().frameCount;
    const bool moversChanged = m_ridersEpoch != m_moversEpoch;
    m_ridersEpoch = m_moversEpoch;
    m_riders.clear();
    bool badReported = false;
    int placed = 0, refreshed = 0;
    checkQuiet(moversChanged);
    if (m_awakeUnsorted) std::sort(m_awake.begin(), m_awake.end());
    m_awakeUnsorted = false;
    placed += int(m_quiet.size());
    // The full check, in slot order (placements join the grid's cells in that order).
    size_t keep = 0;
    for (size_t k = 0; k < m_awake.size(); ++k) {
        const int32_t i = m_awake[k];
        if (placeAwake(i, frame, moversChanged, badReported, placed, refreshed))
            quieten(i);
        else
            m_awake[keep++] = i;
    }
    m_awake.resize(keep);
    collectRiders();
    m_stats.triggers = placed;
    m_stats.refreshed = refreshed;
}

void PhysicsSystem::checkQuiet(bool moversChanged) {
    if (moversChanged) {
        // Which movers a volume rides on may have changed: every volume is checked in full.
        m_awakeUnsorted |= !m_quiet.empty();
        for (const QuietTrigger& q : m_quiet) {
            m_checks[q.slot].quiet = -1;
            m_awake.push_back(q.slot);
        }
        m_quiet.clear();
        return;
    }
    // A quiet volume is unchanged when the stamp of its transform chain (the largest along it,
    // as the full check takes it; any reparenting touches a transform in the chain), its local
    // fields (compared bit for bit) and its running state are; any other one goes back to the
    // full check, which then sees exactly what it would have seen.
    for (size_t j = 0; j < m_quiet.size();) {
        const QuietTrigger& q = m_quiet[j];
        uint64_t v = q.transform->version();
        if (q.parented)
            for (const Entity* p = q.entity->parent(); p; p = p->parent()) v = std::max(v, p->transform().version());
        uint64_t w0, w1;
        std::memcpy(&w0, q.fields, 8);
        std::memcpy(&w1, q.fields + 8, 8);
        uint64_t d = (v ^ q.stamp) | (w0 ^ q.local[0]) | (w1 ^ q.local[1]);
        if (q.words == 3) {
            std::memcpy(&w0, q.fields + 16, 8);
            d |= w0 ^ q.local[2];
        }
        if (d == 0 && q.volume->enabled() && q.entity->isLive()) {
            ++j;
            continue;
        }
        wakeQuiet(j);
    }
}

bool PhysicsSystem::placeAwake(int32_t i, int64_t frame, bool moversChanged, bool& badReported, int& placed,
                               int& refreshed) {
    TriggerCheck& c = m_checks[i];
    c.placed = false;
    const Entity* e = c.entity;
    // Registered volumes are enabled and active (leaving either unregisters them), but an
    // entity being destroyed keeps its volumes until the end of the frame.
    if (!e || c.addedFrame >= frame || !c.volume->enabled() || !e->isLive()) return false;
    uint64_t v = e->transform().version();
    for (const Entity* p = e->parent(); p; p = p->parent()) v = std::max(v, p->transform().version());
    const bool moved = !c.shapeValid || v != c.version || !sameLocalShape(c);
    if (!moved && !moversChanged) {
        c.placed = true;
        ++placed;
    } else {
        TriggerSlot& s = m_triggers[i];
        if (moved) {
            refreshTrigger(s, c, v);
            ++refreshed;
        }
        findRiderMovers(s);
        if (!s.finiteShape) {
            if (!badReported)
                logDiagf("physics: trigger on '%s' has a non-finite placement; skipped", e->name().c_str());
            badReported = true;
            setHome(i, Home::None);
            c.shapeValid = false; // looked at again next frame
        } else {
            Home home = Home::Grid;
            if (s.riderMask || s.riderBeyond)
                home = Home::Rider; // moves every frame with its mover: kept off the grid
            else if (TriggerGrid::rangeOf(s.boundsMin, s.boundsMax).count() > kMaxCellsPerVolume)
                home = Home::Oversize;
            setHome(i, home);
            c.placed = true;
            ++placed;
        }
    }
    // Riders move with their mover every frame: they stay on the full check.
    return c.placed && c.shapeValid && c.packedWords && m_triggers[i].home != Home::Rider;
}

// Riders placed this frame, in slot order, with the mover they ride on this frame.
void PhysicsSystem::collectRiders() {
    TriggerCheck* const checks = m_checks.data();
    for (int32_t i : m_riderSlots) {
        TriggerSlot& s = m_triggers[i];
        if (checks[i].placed) {
            m_riders.push_back(i);
            s.rider = riderOf(s);
        } else {
            s.rider = -1;
        }
    }
    std::sort(m_riders.begin(), m_riders.end());
}

// Collects into m_candidates the placed triggers whose bounds meet [lo, hi], skipping those riding
// on the excluded mover's tree.
void PhysicsSystem::queryGrid(const glm::vec3& lo, const glm::vec3& hi, int32_t excludeRider) {
    m_candidates.clear();
    if (++m_queryStamp == 0) {
        for (TriggerSlot& s : m_triggers) s.queryStamp = 0;
        m_queryStamp = 1;
    }
    auto consider = [&](int32_t i) {
        TriggerSlot& s = m_triggers[i];
        if (s.queryStamp == m_queryStamp) return;
        s.queryStamp = m_queryStamp;
        if (!m_checks[i].placed || (excludeRider >= 0 && s.rider == excludeRider)) return;
        if (!boundsOverlap(lo, hi, s.boundsMin, s.boundsMax)) return;
        m_candidates.push_back(i);
    };
    TriggerGrid::CellRange range = TriggerGrid::rangeOf(lo, hi);
    if (range.count() > kMaxQueryCells) {
        for (int32_t i = 0; i < int32_t(m_triggers.size()); ++i) consider(i);
    } else {
        m_grid.forEachCached(range, consider);
        for (int32_t i : m_oversize) consider(i);
        for (int32_t i : m_riders) consider(i);
    }
    m_stats.candidates += int(m_candidates.size());
}

void PhysicsSystem::testMover(int32_t mi) {
    CharacterMover& m = *m_movers[mi].mover;
    float radius = std::max(m.radius, 1e-4f);
    glm::vec3 end = m.worldCenter();
    if (!finite(end)) return;
    // The path: each recorded move, then the place where the capsule is now (a teleport after the
    // moves is tested there, never swept).
    glm::vec3 lo = end, hi = end;
    for (int i = 0; i < m.m_segmentCount; ++i) {
        lo = glm::min(lo, glm::min(m.m_segments[i].from, m.m_segments[i].to));
        hi = glm::max(hi, glm::max(m.m_segments[i].from, m.m_segments[i].to));
    }
    float halfH = std::max(m.height * 0.5f, radius);
    lo -= glm::vec3(radius, halfH, radius);
    hi += glm::vec3(radius, halfH, radius);
    queryGrid(lo, hi, mi);
    VolumeId moving{mi, m_movers[mi].serial, true};
    float step = radius * 0.5f;
    glm::vec3 a, b;
    for (int32_t ti : m_candidates) {
        const TriggerShape& shape = m_triggers[ti].shape;
        bool hit = false;
        for (int si = 0; si < m.m_segmentCount && !hit; ++si) {
            const CharacterMover::Segment& seg = m.m_segments[si];
            float len = glm::length(seg.to - seg.from);
            int steps = std::clamp(int(std::ceil(len / step)), 1, kMaxSweepSteps);
            for (int k = 0; k <= steps && !hit; ++k) {
                capsuleSegment(glm::mix(seg.from, seg.to, float(k) / float(steps)), radius, m.height, a, b);
                ++m_stats.narrowTests;
                hit = capsuleOverlap(a, b, radius, shape);
            }
        }
        if (!hit) {
            capsuleSegment(end, radius, m.height, a, b);
            ++m_stats.narrowTests;
            hit = capsuleOverlap(a, b, radius, shape);
        }
        if (hit) recordPair(moving, VolumeId{ti, m_triggers[ti].serial, false});
    }
}

void PhysicsSystem::testRider(int32_t ti) {
    const TriggerSlot& rs = m_triggers[ti];
    const CharacterMover& m = *m_movers[rs.rider].mover;
    // A riding trigger travels the mover's path with its present offset from the capsule centre.
    glm::vec3 offset = rs.shape.center - m.worldCenter();
    if (!finite(offset)) offset = glm::vec3(0.0f);
    glm::vec3 lo = rs.boundsMin, hi = rs.boundsMax;
    for (int i = 0; i < m.m_segmentCount; ++i) {
        glm::vec3 d0 = m.m_segments[i].from + offset - rs.shape.center;
        glm::vec3 d1 = m.m_segments[i].to + offset - rs.shape.center;
        lo = glm::min(lo, glm::min(rs.boundsMin + d0, rs.boundsMin + d1));
        hi = glm::max(hi, glm::max(rs.boundsMax + d0, rs.boundsMax + d1));
    }
    queryGrid(lo, hi, rs.rider);
    VolumeId moving{ti, rs.serial, false};
    // The sampled path, once for all candidates.
    const float step = std::max(shapeMinExtent(rs.shape), 1e-3f);
    struct Path {
        glm::vec3 from, to;
        int steps;
    } path[CharacterMover::kMaxSegments];
    const int segments = std::min(m.m_segmentCount, CharacterMover::kMaxSegments);
    for (int si = 0; si < segments; ++si) {
        path[si].from = m.m_segments[si].from + offset;
        path[si].to = m.m_segments[si].to + offset;
        path[si].steps = std::clamp(int(std::ceil(glm::length(path[si].to - path[si].from) / step)), 1, kMaxSweepSteps);
    }
    TriggerShape moved = rs.shape;
    for (int32_t oi : m_candidates) {
        if (oi == ti) continue;
        const TriggerShape& other = m_triggers[oi].shape;
        bool hit = false;
        for (int si = 0; si < segments && !hit; ++si) {
            const Path& p = path[si];
            for (int k = 0; k <= p.steps && !hit; ++k) {
                moved.center = glm::mix(p.from, p.to, float(k) / float(p.steps));
                ++m_stats.narrowTests;
                hit = shapesOverlap(moved, other);
            }
        }
        if (!hit) {
            ++m_stats.narrowTests;
            hit = shapesOverlap(rs.shape, other);
        }
        if (hit) recordPair(moving, VolumeId{oi, m_triggers[oi].serial, false});
    }
}

void PhysicsSystem::recordPair(const VolumeId& moving, const VolumeId& other) {
    m_pairs.push_back({pairKey(moving.serial, other.serial), moving, other});
}

Entity* PhysicsSystem::volumeEntity(const VolumeId& v) const {
    // A volume that went away (or came back under a new serial) since the pair was found is skipped.
    if (v.mover) {
        if (size_t(v.slot) >= m_movers.size()) return nullptr;
        const MoverSlot& s = m_movers[v.slot];
        return s.mover && s.serial == v.serial ? &s.mover->entity() : nullptr;
    }
    if (size_t(v.slot) >= m_triggers.size()) return nullptr;
    const TriggerSlot& s = m_triggers[v.slot];
    return s.volume && s.serial == v.serial ? &s.volume->entity() : nullptr;
}

void PhysicsSystem::deliver(Entity& target, Entity& other) {
    // Hooks may add components: walk by index over the count at the start. The world's dispatch
    // skips components that stopped running and disables one whose hook throws.
    size_t count = target.components().size();
    for (size_t i = 0; i < count && i < target.components().size(); ++i) {
        Component* c = target.components()[i];
        if (c->type().hooks & kHookTrigger) m_world.dispatchTrigger(c, other);
    }
}

void PhysicsSystem::dispatchEntries() {
    for (const Pair& p : m_entries) {
        Entity* a = volumeEntity(p.moving);
        Entity* b = volumeEntity(p.other);
        if (!a || !b || !a->isLive() || !b->isLive()) continue;
        // The moving side hears of it first; either side may deactivate or destroy the other.
        deliver(*a, *b);
        a = volumeEntity(p.moving);
        b = volumeEntity(p.other);
        if (!a || !b || !a->isLive() || !b->isLive()) continue;
        deliver(*b, *a);
    }
}

void PhysicsSystem::runPhysics() {
    m_stats = Stats{};
    m_pairs.clear();
    m_entries.clear();
    const int64_t frame = m_world.time().frameCount;
    for (MoverSlot& ms : m_movers) ms.active = ms.mover && ms.addedFrame < frame && running(*ms.mover);
    placeTriggers();

    for (int32_t mi = 0; mi < int32_t(m_movers.size()); ++mi)
        if (m_movers[mi].active) testMover(mi);
    // m_riders is in slot order, as a scan of every trigger would meet them.
    for (int32_t ti : m_riders)
        if (m_triggers[ti].rider >= 0) testRider(ti);
    for (MoverSlot& ms : m_movers)
        if (ms.mover) ms.mover->m_segmentCount = 0;

    // Two riders of different movers find each other twice: keep one of each pair.
    std::sort(m_pairs.begin(), m_pairs.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
    m_pairs.erase(
        std::unique(m_pairs.begin(), m_pairs.end(), [](const Pair& x, const Pair& y) { return x.key == y.key; }),
        m_pairs.end());
    // Both lists are sorted by key: one walk finds the pairs that are new this phase.
    size_t last = 0;
    for (const Pair& p : m_pairs) {
        while (last < m_lastPairs.size() && m_lastPairs[last] < p.key) ++last;
        if (last == m_lastPairs.size() || m_lastPairs[last] != p.key) m_entries.push_back(p);
    }
    m_lastPairs.clear();
    for (const Pair& p : m_pairs) m_lastPairs.push_back(p.key);
    m_stats.entries = int(m_entries.size());
    dispatchEntries();
}

} // namespace engine
