// Character moves: sweep a capsule through the static box colliders, stopping at the first contact
// and sliding along it, and tell whether it ends standing on ground.
#include <algorithm>
#include <cmath>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/detail/Geometry.h"

namespace engine {

using namespace physics;

namespace {

// A surface whose normal points at least this much up counts as ground (slopes up to 60 degrees).
constexpr float kGroundNormalY = 0.5f;

// Unit normal of the box face nearest to a point inside it.
glm::vec3 insideNormal(const TriggerShape& box, const glm::vec3& p) {
    glm::vec3 d = p - box.center;
    int best = 0;
    float bestGap = INFINITY;
    float sign = 1;
    for (int i = 0; i < 3; ++i) {
        float x = glm::dot(d, box.axis[i]);
        float gap = box.half[i] - std::fabs(x);
        if (gap < bestGap) {
            bestGap = gap;
            best = i;
            sign = x < 0 ? -1.0f : 1.0f;
        }
    }
    return box.axis[best] * sign;
}

// Distance from a capsule core to a box, with the outward normal at the closest points.
float coreDistance(const TriggerShape& box, const glm::vec3& a, const glm::vec3& b, glm::vec3& normal) {
    float u = 0;
    float dsq = segmentBoxDistSq(box, a, b, &u);
    glm::vec3 p = a + (b - a) * u;
    glm::vec3 n = p - closestOnBox(box, p);
    float len = glm::length(n);
    normal = len > 1e-6f ? n / len : insideNormal(box, p);
    return std::sqrt(dsq);
}

} // namespace

void PhysicsSystem::refreshColliders() {
    // Colliders are static, but floors are placed and moved by the game between frames; refresh
    // their placement once per frame, at the first move.
    int64_t frame = m_world.time().frameCount;
    if (m_collidersFrame == frame) return;
    m_collidersFrame = frame;
    for (ColliderSlot& s : m_colliders) {
        if (!s.collider) continue;
        // Only those whose transform chain or box changed since they were last placed.
        uint64_t v = s.collider->entity().transform().chainVersion();
        if (s.shapeValid && v == s.version && s.localCenter == s.collider->center && s.localSize == s.collider->size)
            continue;
        s.shapeValid = true;
        s.version = v;
        s.localCenter = s.collider->center;
        s.localSize = s.collider->size;
        s.shape = s.collider->worldShape();
        shapeBounds(s.shape, s.boundsMin, s.boundsMax);
    }
}

// Earliest t in [0, 1] at which the capsule core (a, b) moved by t * d comes within radius + skin
// of the box while approaching it. The distance is convex in t, so conservative advancement
// reaches the first contact from below; a slow grazing approach falls back to a bracketed search.
bool PhysicsSystem::sweepHit(const TriggerShape& box, const glm::vec3& a, const glm::vec3& b, float radius, float skin,
                             const glm::vec3& d, float& t, glm::vec3& normal) const {
    float len = glm::length(d);
    if (len < 1e-9f) return false;
    const float target = radius + skin;
    const float tolerance = std::max(1e-5f, skin * 0.01f);
    glm::vec3 n;
    float dist = coreDistance(box, a, b, n);
    if (dist <= target + tolerance) {
        // Already in contact: it blocks only a move into it (by convexity, moving along or away
        // never brings it closer).
        if (glm::dot(d, n) >= -1e-6f * len) return false;
        t = 0;
        normal = n;
        return true;
    }
    float tt = 0;
    for (int i = 0; i < 24; ++i) {
        tt += (dist - target) / len;
        if (tt > 1.0f) return false;
        dist = coreDistance(box, a + d * tt, b + d * tt, n);
        if (dist <= target + tolerance) {
            t = tt;
            normal = n;
            return true;
        }
    }
    // Grazing: find the closest approach on [tt, 1] (convex), then the crossing before it.
    auto distAt = [&](float x) {
        glm::vec3 unused;
        return coreDistance(box, a + d * x, b + d * x, unused);
    };
    float lo = tt, hi = 1.0f;
    for (int i = 0; i < 40; ++i) {
        float m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (distAt(m1) <= distAt(m2))
            hi = m2;
        else
            lo = m1;
    }
    float tMin = 0.5f * (lo + hi);
    if (distAt(tMin) > target + tolerance) return false;
    lo = tt;
    hi = tMin;
    for (int i = 0; i < 40; ++i) {
        float mid = 0.5f * (lo + hi);
        if (distAt(mid) > target + tolerance)
            lo = mid;
        else
            hi = mid;
    }
    t = lo;
    coreDistance(box, a + d * t, b + d * t, normal);
    return true;
}

PhysicsSystem::MoveResult PhysicsSystem::moveCapsule(const glm::vec3& center, float radius, float height, float skin,
                                                     const glm::vec3& displacement) {
    MoveResult r;
    if (!finite(center) || !finite(displacement)) return r; // never propagate a NaN into the transform
    refreshColliders();
    radius = std::max(radius, 1e-4f);
    skin = std::max(skin, 0.0f);
    glm::vec3 pos = center;
    glm::vec3 remaining = displacement;
    glm::vec3 a, b;
    for (int iter = 0; iter < 4; ++iter) {
        float len = glm::length(remaining);
        if (len < 1e-7f) break;
        capsuleSegment(pos, radius, height, a, b);
        // Bounds of the swept capsule for a cheap reject.
        glm::vec3 lo = glm::min(a, a + remaining) - glm::vec3(radius + skin);
        glm::vec3 hi = glm::max(b, b + remaining) + glm::vec3(radius + skin);
        float bestT = 2;
        glm::vec3 bestN{0.0f};
        for (const ColliderSlot& s : m_colliders) {
            if (!s.collider || !boundsOverlap(lo, hi, s.boundsMin, s.boundsMax)) continue;
            float t;
            glm::vec3 n;
            if (sweepHit(s.shape, a, b, radius, skin, remaining, t, n) && t < bestT) {
                bestT = t;
                bestN = n;
            }
        }
        if (bestT > 1) {
            pos += remaining;
            break;
        }
        pos += remaining * bestT;
        if (bestN.y >= kGroundNormalY)
            r.below = true;
        else if (bestN.y <= -kGroundNormalY)
            r.above = true;
        else
            r.sides = true;
        // Slide: keep the rest of the move minus its part into the surface.
        remaining *= (1 - bestT);
        float into = glm::dot(remaining, bestN);
        if (into < 0) remaining -= bestN * into;
        if (iter == 3) remaining = glm::vec3(0.0f);
    }
    r.moved = pos - center;

    r.grounded = r.below;
    if (!r.grounded && displacement.y <= 0) {
        // Resting on a surface within the skin counts, so standing still stays grounded.
        capsuleSegment(pos, radius, height, a, b);
        float reach = radius + skin * 2 + 1e-3f;
        glm::vec3 lo = a - glm::vec3(reach), hi = b + glm::vec3(reach);
        for (const ColliderSlot& s : m_colliders) {
            if (!s.collider || !boundsOverlap(lo, hi, s.boundsMin, s.boundsMax)) continue;
            glm::vec3 n;
            if (coreDistance(s.shape, a, b, n) <= reach && n.y >= kGroundNormalY) {
                r.grounded = true;
                break;
            }
        }
    }
    return r;
}

} // namespace engine
