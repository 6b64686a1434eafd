// Shape queries used by the physics system: distances between points, segments and oriented
// boxes, and overlap tests between trigger shapes. Internal to engine/physics.
#pragma once
#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Entity.h"
#include "engine/physics/TriggerVolume.h"

namespace engine::physics {

/// World placement of an entity as position, rotation and per-axis scale, composed up the parent
/// chain without building matrices. Scale composes per axis (a rotated child under a non-uniform
/// parent gets no shear), which keeps every box a proper box.
inline void worldPlacement(const Entity& e, glm::vec3& pos, glm::quat& rot, glm::vec3& scale) {
    const Transform& t = e.transform();
    pos = t.localPosition();
    rot = t.localRotation();
    scale = t.localScale();
    for (const Entity* p = e.parent(); p; p = p->parent()) {
        const Transform& pt = p->transform();
        pos = pt.localRotation() * (pos * pt.localScale()) + pt.localPosition();
        rot = pt.localRotation() * rot;
        scale = pt.localScale() * scale;
    }
}

/// World box of a local box (centre, full size) on an entity.
inline TriggerShape boxOnEntity(const Entity& e, const glm::vec3& center, const glm::vec3& size) {
    glm::vec3 pos, scale;
    glm::quat rot;
    worldPlacement(e, pos, rot, scale);
    TriggerShape s;
    s.kind = TriggerShape::Box;
    glm::mat3 r = glm::mat3_cast(glm::normalize(rot));
    s.center = pos + r * (center * scale);
    s.axis[0] = r[0];
    s.axis[1] = r[1];
    s.axis[2] = r[2];
    s.aligned = r == glm::mat3(1.0f);
    s.half = glm::abs(size * scale) * 0.5f;
    return s;
}

/// World sphere of a local sphere on an entity; the radius follows the largest scale axis.
inline TriggerShape sphereOnEntity(const Entity& e, const glm::vec3& center, float radius) {
    glm::vec3 pos, scale;
    glm::quat rot;
    worldPlacement(e, pos, rot, scale);
    TriggerShape s;
    s.kind = TriggerShape::Sphere;
    s.center = pos + glm::normalize(rot) * (center * scale);
    glm::vec3 a = glm::abs(scale);
    s.half = glm::vec3(std::fabs(radius) * std::max({a.x, a.y, a.z}));
    return s;
}

/// World axis-aligned bounds of a shape.
inline void shapeBounds(const TriggerShape& s, glm::vec3& lo, glm::vec3& hi) {
    glm::vec3 ext;
    if (s.kind == TriggerShape::Sphere) {
        ext = glm::vec3(s.half.x);
    } else {
        ext = glm::abs(s.axis[0]) * s.half.x + glm::abs(s.axis[1]) * s.half.y + glm::abs(s.axis[2]) * s.half.z;
    }
    lo = s.center - ext;
    hi = s.center + ext;
}

inline bool boundsOverlap(const glm::vec3& alo, const glm::vec3& ahi, const glm::vec3& blo, const glm::vec3& bhi) {
    return alo.x <= bhi.x && blo.x <= ahi.x && alo.y <= bhi.y && blo.y <= ahi.y && alo.z <= bhi.z && blo.z <= ahi.z;
}

/// Closest point of a box to a point.
inline glm::vec3 closestOnBox(const TriggerShape& b, const glm::vec3& p) {
    if (b.aligned) return glm::clamp(p, b.center - b.half, b.center + b.half);
    glm::vec3 d = p - b.center;
    glm::vec3 q = b.center;
    for (int i = 0; i < 3; ++i) {
        float t = std::clamp(glm::dot(d, b.axis[i]), -b.half[i], b.half[i]);
        q += b.axis[i] * t;
    }
    return q;
}

inline float pointBoxDistSq(const TriggerShape& b, const glm::vec3& p) {
    glm::vec3 d = p - closestOnBox(b, p);
    return glm::dot(d, d);
}

/// Parameter in [0, 1] of the point of segment ab closest to p.
inline float closestOnSegment(const glm::vec3& a, const glm::vec3& b, const glm::vec3& p) {
    glm::vec3 ab = b - a;
    float l = glm::dot(ab, ab);
    if (l <= 1e-20f) return 0.0f;
    return std::clamp(glm::dot(p - a, ab) / l, 0.0f, 1.0f);
}

inline float segmentPointDistSq(const glm::vec3& a, const glm::vec3& b, const glm::vec3& p) {
    glm::vec3 d = a + (b - a) * closestOnSegment(a, b, p) - p;
    return glm::dot(d, d);
}

/// Squared distance from segment ab to a box, with the closest segment parameter. In the box's
/// frame the squared distance is a sum of one-sided squares per axis: piecewise quadratic along
/// the segment with at most six breakpoints, so each piece is minimised exactly.
inline float segmentBoxDistSq(const TriggerShape& box, const glm::vec3& a, const glm::vec3& b, float* outU = nullptr) {
    float p0[3], v[3];
    glm::vec3 da = a - box.center, ab = b - a;
    for (int i = 0; i < 3; ++i) {
        p0[i] = glm::dot(da, box.axis[i]);
        v[i] = glm::dot(ab, box.axis[i]);
    }
    float cuts[8];
    int n = 0;
    cuts[n++] = 0.0f;
    cuts[n++] = 1.0f;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(v[i]) <= 1e-12f) continue;
        for (float side : {-box.half[i], box.half[i]}) {
            float u = (side - p0[i]) / v[i];
            if (u > 0.0f && u < 1.0f) cuts[n++] = u;
        }
    }
    for (int i = 1; i < n; ++i) // at most eight values: insertion sort
        for (int j = i; j > 0 && cuts[j] < cuts[j - 1]; --j) std::swap(cuts[j], cuts[j - 1]);
    float best = INFINITY, bestU = 0;
    for (int k = 0; k + 1 < n; ++k) {
        float u0 = cuts[k], u1 = cuts[k + 1];
        float mid = 0.5f * (u0 + u1);
        double qa = 0, qb = 0, qc = 0;
        for (int i = 0; i < 3; ++i) {
            float x = p0[i] + mid * v[i];
            float off;
            if (x > box.half[i])
                off = p0[i] - box.half[i];
            else if (x < -box.half[i])
                off = p0[i] + box.half[i];
            else
                continue;
            qa += double(v[i]) * v[i];
            qb += 2.0 * double(v[i]) * off;
            qc += double(off) * off;
        }
        double u = qa > 1e-24 ? std::clamp(-qb / (2 * qa), double(u0), double(u1)) : double(u0);
        float val = float(std::max(0.0, (qa * u + qb) * u + qc));
        if (val < best) {
            best = val;
            bestU = float(u);
        }
    }
    if (outU) *outU = bestU;
    return best;
}

/// Separating-axis test of two oriented boxes (touching counts as overlapping).
inline bool boxBoxOverlap(const TriggerShape& a, const TriggerShape& b) {
    if (a.aligned && b.aligned) {
        glm::vec3 d = glm::abs(b.center - a.center), r = a.half + b.half;
        return d.x <= r.x && d.y <= r.y && d.z <= r.z;
    }
    float r[3][3], absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = glm::dot(a.axis[i], b.axis[j]);
            absR[i][j] = std::fabs(r[i][j]) + 1e-6f; // parallel edges give a zero cross product
        }
    glm::vec3 d = b.center - a.center;
    float t[3] = {glm::dot(d, a.axis[0]), glm::dot(d, a.axis[1]), glm::dot(d, a.axis[2])};
    for (int i = 0; i < 3; ++i) {
        float rb = b.half[0] * absR[i][0] + b.half[1] * absR[i][1] + b.half[2] * absR[i][2];
        if (std::fabs(t[i]) > a.half[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        float ra = a.half[0] * absR[0][j] + a.half[1] * absR[1][j] + a.half[2] * absR[2][j];
        float tb = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::fabs(tb) > ra + b.half[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            float ra = a.half[i1] * absR[i2][j] + a.half[i2] * absR[i1][j];
            float rb = b.half[j1] * absR[i][j2] + b.half[j2] * absR[i][j1];
            float tl = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            if (std::fabs(tl) > ra + rb) return false;
        }
    }
    return true;
}

/// Overlap of two trigger shapes.
inline bool shapesOverlap(const TriggerShape& a, const TriggerShape& b) {
    if (a.kind == TriggerShape::Sphere && b.kind == TriggerShape::Sphere) {
        glm::vec3 d = a.center - b.center;
        float r = a.half.x + b.half.x;
        return glm::dot(d, d) <= r * r;
    }
    if (a.kind == TriggerShape::Sphere) return pointBoxDistSq(b, a.center) <= a.half.x * a.half.x;
    if (b.kind == TriggerShape::Sphere) return pointBoxDistSq(a, b.center) <= b.half.x * b.half.x;
    return boxBoxOverlap(a, b);
}

/// True when no component of v is infinite or NaN.
inline bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

/// Core segment of an upright capsule around a centre.
inline void capsuleSegment(const glm::vec3& c, float radius, float height, glm::vec3& a, glm::vec3& b) {
    float half = std::max(0.0f, height * 0.5f - radius);
    a = c - glm::vec3(0, half, 0);
    b = c + glm::vec3(0, half, 0);
}

/// Overlap of a capsule (segment ab, radius r) with a trigger shape.
inline bool capsuleOverlap(const glm::vec3& a, const glm::vec3& b, float radius, const TriggerShape& s) {
    if (s.kind == TriggerShape::Sphere) {
        float r = radius + s.half.x;
        return segmentPointDistSq(a, b, s.center) <= r * r;
    }
    return segmentBoxDistSq(s, a, b) <= radius * radius;
}

/// Smallest extent of a moving shape, which bounds the sweep step so nothing thin slips between samples.
inline float shapeMinExtent(const TriggerShape& s) {
    if (s.kind == TriggerShape::Sphere) return s.half.x;
    return std::min({s.half.x, s.half.y, s.half.z});
}

} // namespace engine::physics
