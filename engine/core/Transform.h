// Placement of an entity: local position, rotation (quaternion) and scale under a parent.
// Left-handed, y up, z forward. Euler angles in degrees (pitch, yaw, roll), applied roll, pitch, yaw.
#pragma once
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class Entity;

/// Quaternion from Euler angles in degrees (x pitch, y yaw, z roll).
glm::quat eulerToQuat(const glm::vec3& eulerDeg);
/// Euler angles in degrees in [0, 360) from a quaternion; values within 1e-4 of 0 or 360 read 0.
glm::vec3 quatToEuler(const glm::quat& q);
/// Normalises each angle to [0, 360).
glm::vec3 normalizeEuler(const glm::vec3& eulerDeg);

class Transform {
public:
    explicit Transform(Entity* owner) : m_owner(owner) {}

    Entity& entity() const { return *m_owner; }

    // Local placement, relative to the parent.
    const glm::vec3& localPosition() const { return m_localPosition; }
    void setLocalPosition(const glm::vec3& p) {
        m_localPosition = p;
        touch();
    }
    const glm::quat& localRotation() const { return m_localRotation; }
    void setLocalRotation(const glm::quat& q);
    const glm::vec3& localScale() const { return m_localScale; }
    void setLocalScale(const glm::vec3& s) {
        m_localScale = s;
        touch();
    }
    /// Local Euler angles; read back exactly as last set (normalised to [0, 360)).
    glm::vec3 localEulerAngles() const;
    void setLocalEulerAngles(const glm::vec3& eulerDeg);

    // World placement.
    glm::vec3 position() const;
    void setPosition(const glm::vec3& p);
    glm::quat rotation() const;
    void setRotation(const glm::quat& q);
    glm::vec3 eulerAngles() const;
    void setEulerAngles(const glm::vec3& eulerDeg);
    glm::vec3 lossyScale() const;

    /// Rotation times (0, 0, 1), (1, 0, 0), (0, 1, 0) in world space.
    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

    /// Rotates about an axis given in local space, by degrees.
    void rotateLocal(const glm::vec3& axis, float degrees);
    /// Moves by a world-space displacement.
    void translate(const glm::vec3& d) { setPosition(position() + d); }

    /// Local-to-world matrix.
    glm::mat4 localToWorld() const;
    /// Transforms a local point to world space.
    glm::vec3 transformPoint(const glm::vec3& p) const;

    /// Stamp of the last change of this transform (a process-wide increasing counter).
    uint64_t version() const { return m_version; }
    /// Largest stamp along the parent chain: it changes whenever this world placement may have.
    /// Lets systems cache world-space data and refresh it only after a move.
    uint64_t chainVersion() const;
    /// Marks the transform changed (placement setters do this themselves).
    void touch() { m_version = ++s_versionCounter; }

private:
    friend class Entity;
    friend class World;
    Entity* m_owner;
    glm::vec3 m_localPosition{0.0f};
    glm::quat m_localRotation{1, 0, 0, 0};
    glm::vec3 m_localScale{1.0f};
    // The Euler angles last set, so they read back exactly.
    glm::vec3 m_localEuler{0.0f};
    bool m_localEulerValid = true;
    glm::vec3 m_worldEuler{0.0f};
    bool m_worldEulerValid = false;
    uint64_t m_version = 0;
    static inline uint64_t s_versionCounter = 0;
};

} // namespace engine
