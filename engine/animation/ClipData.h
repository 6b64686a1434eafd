// Clip asset data (AssetKind::Clip): keyframed local position, rotation and scale tracks on child
// entities named by a path relative to the clip player's entity.
#pragma once
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Reflect.h"

namespace engine {

/// Which local property a track drives.
enum class ClipProperty : uint8_t { Position, Rotation, Scale };

/// One keyframe: time in seconds from the clip's start and a value (rotation: Euler degrees).
struct ClipKey {
    float time = 0;
    glm::vec3 value{0.0f};
};

/// What a rotation track's slerp between keys i and i + 1 needs beyond the two keys, worked out
/// once when the clip is loaded (the arc's angle and its sine) instead of on every sample.
struct ClipArc {
    glm::quat to{1, 0, 0, 0}; // key i + 1, negated when that is the shorter arc
    float angle = 0;
    float sinAngle = 0;
    bool linear = false; // keys so close that slerp mixes them linearly
};

/// A rotation track whose keys turn at least once around one axis at one steady rate (a coin's
/// spin): its samples are a turn by an angle linear in time, one sine and cosine instead of a slerp.
struct ClipSpin {
    bool steady = false;
    glm::vec3 axis{0, 1, 0};
    float startTime = 0, endTime = 0;
    float startAngle = 0; // radians at startTime
    float rate = 0;       // radians per second
};

/// Keys of one property of one child entity, sorted by time.
struct ClipTrack {
    /// '/'-separated path of the child from the player's entity (never empty: not the root).
    std::string path;
    ClipProperty property = ClipProperty::Position;
    std::vector<ClipKey> keys;
    /// Rotation tracks: each key as a quaternion, for slerp between keys.
    std::vector<glm::quat> rotations;
    /// Rotation tracks: one arc per key pair (see prepareArcs); empty: slerp works them out.
    std::vector<ClipArc> arcs;
    ClipSpin spin;
};

/// A clip: length in seconds, loop or play once, and its tracks.
struct ClipData {
    std::string name;
    float length = 1;
    bool loop = false;
    std::vector<ClipTrack> tracks;
};

/// Samples a track at a clip time (clamped to its first and last keys), linear between keys;
/// rotation tracks slerp and return a quaternion in xyz/w of the result.
glm::vec3 sampleVector(const ClipTrack& track, float time);
/// With arcs prepared sampling gives exactly the values of a slerp between the keys; a steady spin
/// gives the same rotation to within float rounding.
glm::quat sampleRotation(const ClipTrack& track, float time);
/// sampleRotation with the steady spin (every spinning coin, every frame) inline, same results.
inline glm::quat sampleRotationInline(const ClipTrack& track, float time) {
    if (!track.spin.steady) return sampleRotation(track, time);
    // A steady spin has at least two keys, one per rotation.
    const ClipSpin& spin = track.spin;
    const float t = std::clamp(time, spin.startTime, spin.endTime);
    const float half = 0.5f * (spin.startAngle + spin.rate * (t - spin.startTime));
    const float s = std::sin(half);
    return glm::quat(std::cos(half), spin.axis.x * s, spin.axis.y * s, spin.axis.z * s);
}
/// Fills track.arcs and track.spin from its rotations (nothing for other tracks).
void prepareArcs(ClipTrack& track);

} // namespace engine
