// Transform maths: Euler conventions, world placement through the parent chain.
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Entity.h"

namespace engine {

namespace {
constexpr float kDeg = 3.14159265358979323846f / 180.0f;

// Wraps an angle into [0, 360). fmod keeps the sign of its input, so -450 gives -90 and then 270.
float normalizeAngle(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    // A tiny negative such as -1e-8 plus 360 rounds to exactly 360.0f, which must read 0.
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

float snapDerived(float a) {
    a = normalizeAngle(a);
    if (a < 1e-4f || a > 360.0f - 1e-4f) return 0.0f;
    return a;
}

// Exact comparison: a nearly unrotated quaternion, or the equivalent one with w = -1, does not
// count.
bool isIdentity(const glm::quat& q) { return q.w == 1.0f && q.x == 0.0f && q.y == 0.0f && q.z == 0.0f; }

// True when every ancestor's rotation is exactly the identity.
bool parentChainUnrotated(const Entity* e) {
    for (const Entity* p = e->parent(); p; p = p->parent())
        if (!isIdentity(p->transform().localRotation())) return false;
    return true;
}
} // namespace

glm::vec3 normalizeEuler(const glm::vec3& e) { return {normalizeAngle(e.x), normalizeAngle(e.y), normalizeAngle(e.z)}; }

glm::quat eulerToQuat(const glm::vec3& e) {
    // Roll first, then pitch, then yaw: q = yaw * pitch * roll.
    glm::quat qx = glm::angleAxis(e.x * kDeg, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(e.y * kDeg, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(e.z * kDeg, glm::vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

glm::vec3 quatToEuler(const glm::quat& qIn) {
    glm::quat q = glm::normalize(qIn);
    glm::vec3 f = q * glm::vec3(0, 0, 1);
    glm::vec3 r = q * glm::vec3(1, 0, 0);
    glm::vec3 u = q * glm::vec3(0, 1, 0);
    // Positive pitch tips forward downwards, hence the minus. Rounding can push the value just
    // past 1, where asin would return NaN.
    float sx = glm::clamp(-f.y, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // Beyond about 89.7 degrees of pitch f.x and f.z nearly vanish, so the yaw taken from them
    // would be unreliable.
    if (std::fabs(sx) > 0.99999f) {
        // Looking straight up or down: put all the turn into yaw.
        z = 0;
        // With no roll, right is (cos yaw, 0, -sin yaw).
        y = std::atan2(-r.z, r.x);
    } else {
        y = std::atan2(f.x, f.z);
        // Both terms carry the same factor cos(pitch), which is positive here and cancels, leaving
        // the roll.
        z = std::atan2(r.y, u.y);
    }
    return {snapDerived(x / kDeg), snapDerived(y / kDeg), snapDerived(z / kDeg)};
}

void Transform::setLocalRotation(const glm::quat& q) {
    m_localRotation = glm::normalize(q);
    // The stored angles no longer match, so localEulerAngles derives them from the quaternion from
    // now on.
    m_localEulerValid = false;
    touch();
}

uint64_t Transform::chainVersion() const {
    uint64_t v = m_version;
    // Stamps come from one shared counter, so the latest change has the largest. With own stamp 7
    // and parent 5 this gives 7; moving the parent, stamped 12, gives 12.
    for (Entity* p = m_owner->parent(); p; p = p->parent()) v = std::max(v, p->transform().m_version);
    return v;
}

glm::vec3 Transform::localEulerAngles() const {
    return m_localEulerValid ? m_localEuler : quatToEuler(m_localRotation);
}

void Transform::setLocalEulerAngles(const glm::vec3& e) {
    m_localEuler = normalizeEuler(e);
    m_localRotation = eulerToQuat(m_localEuler);
    m_localEulerValid = true;
    touch();
}

glm::mat4 Transform::localToWorld() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), m_localPosition) * glm::mat4_cast(m_localRotation);
    m = glm::scale(m, m_localScale);
    if (Entity* p = m_owner->parent()) return p->transform().localToWorld() * m;
    return m;
}

glm::vec3 Transform::position() const {
    Entity* p = m_owner->parent();
    if (!p) return m_localPosition;
    return p->transform().transformPoint(m_localPosition);
}

glm::vec3 Transform::transformPoint(const glm::vec3& pt) const {
    // Walk up without building matrices: scale, rotate, translate at each level.
    glm::vec3 v = m_localRotation * (pt * m_localScale) + m_localPosition;
    for (Entity* p = m_owner->parent(); p; p = p->parent()) {
        const Transform& t = p->transform();
        v = t.m_localRotation * (v * t.m_localScale) + t.m_localPosition;
    }
    return v;
}

void Transform::setPosition(const glm::vec3& p) {
    Entity* parent = m_owner->parent();
    if (!parent) {
        m_localPosition = p;
        touch();
        return;
    }
    // Undoes the whole parent chain, scale included: under an unrotated root at x = 10 with scale
    // 2, world x = 14 becomes local x = 2.
    glm::mat4 inv = glm::inverse(parent->transform().localToWorld());
    m_localPosition = glm::vec3(inv * glm::vec4(p, 1.0f));
    touch();
}

glm::quat Transform::rotation() const {
    glm::quat q = m_localRotation;
    // Each ancestor multiplies from the left, so the root's rotation is applied last.
    for (Entity* p = m_owner->parent(); p; p = p->parent()) q = p->transform().m_localRotation * q;
    return q;
}

void Transform::setRotation(const glm::quat& q) {
    Entity* parent = m_owner->parent();
    if (!parent) {
        setLocalRotation(q);
        return;
    }
    // World rotation is parent times local, so the parent's inverse goes on the left.
    setLocalRotation(glm::inverse(parent->transform().rotation()) * q);
}

glm::vec3 Transform::eulerAngles() const {
    // World and local angles coincide here, so the angles last set survive. Through the
    // quaternion, a pitch of 100 would return as (80, 180, 180).
    if (parentChainUnrotated(m_owner)) return localEulerAngles();
    return quatToEuler(rotation());
}

void Transform::setEulerAngles(const glm::vec3& e) {
    if (parentChainUnrotated(m_owner)) {
        setLocalEulerAngles(e);
        return;
    }
    setRotation(eulerToQuat(e));
}

glm::vec3 Transform::lossyScale() const {
    glm::vec3 s = m_localScale;
    // Multiplies per axis and ignores rotations between levels, so it matches localToWorld only
    // when those keep the axes aligned.
    for (Entity* p = m_owner->parent(); p; p = p->parent()) s *= p->transform().m_localScale;
    return s;
}

void Transform::rotateLocal(const glm::vec3& axis, float degrees) {
    // Multiplying on the right makes the axis local. It may have any length except zero.
    setLocalRotation(m_localRotation * glm::angleAxis(degrees * kDeg, glm::normalize(axis)));
}

} // namespace engine
