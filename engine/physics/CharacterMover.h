// Upright capsule moved by the game: collides and slides along static box colliders at once,
// and records its path so the physics phase can sweep it against trigger volumes.
#pragma once
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

class PhysicsSystem;

/// Capsule character mover. The capsule stays upright (world y) whatever the entity's rotation;
/// its size ignores the entity's scale.
class CharacterMover : public Component {
public:
    /// Capsule radius, world units.
    float radius = 0.5f;
    /// Total capsule height including both caps (at least 2 * radius), world units.
    float height = 2.0f;
    /// Capsule centre, offset from the entity's position in its local space.
    glm::vec3 center{0.0f, 1.0f, 0.0f};
    /// Gap kept between the capsule and the surfaces it touches; resting within it counts as contact.
    float skinWidth = 0.08f;

    CharacterMover() = default;
    /// Copies fields only (no recorded path, not grounded).
    CharacterMover(const CharacterMover& o)
        : Component(o), radius(o.radius), height(o.height), center(o.center), skinWidth(o.skinWidth) {}

    void visit(FieldVisitor& v) override {
        field(v, "radius", radius);
        field(v, "height", height);
        field(v, "center", center);
        field(v, "skinWidth", skinWidth);
    }
    void onEnable() override;
    void onDisable() override;

    /// Moves the entity by a world-space displacement now, stopping at static colliders and sliding
    /// along them; sets isGrounded from this move. The path is swept against triggers this frame.
    void move(const glm::vec3& displacement);
    /// True when the last move's downward part was blocked by an upward-facing surface, or when it
    /// did not rise and ended resting within skinWidth of one. Holds until the next move.
    bool isGrounded() const { return m_grounded; }
    /// Bottom of the capsule hit something upward-facing, sides hit a wall, top hit a ceiling (last move).
    bool collidedBelow() const { return m_collidedBelow; }
    bool collidedSides() const { return m_collidedSides; }
    bool collidedAbove() const { return m_collidedAbove; }

    /// World centre of the capsule at the entity's current placement.
    glm::vec3 worldCenter() const;

    /// Path segments (world capsule centres) recorded since the last physics phase.
    static constexpr int kMaxSegments = 8;

private:
    friend class PhysicsSystem;
    struct Segment {
        glm::vec3 from, to;
    };
    int32_t m_physicsSlot = -1;
    bool m_grounded = false;
    bool m_collidedBelow = false;
    bool m_collidedSides = false;
    bool m_collidedAbove = false;
    int m_segmentCount = 0;
    Segment m_segments[kMaxSegments];
    int64_t m_segmentFrame = -1; // frame the recorded segments belong to
};

} // namespace engine
