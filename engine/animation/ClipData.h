// Clip asset data (AssetKind::Clip): keyframed local position, rotation and scale tracks on child
// entities named by a path relative to the clip player's entity.
#pragma once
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

/// Keys of one property of one child entity, sorted by time.
struct ClipTrack {
    /// '/'-separated path of the child from the player's entity (never empty: not the root).
    std::string path;
    ClipProperty property = ClipProperty::Position;
    std::vector<ClipKey> keys;
    /// Rotation tracks: each key as a quaternion, for slerp between keys.
    std::vector<glm::quat> rotations;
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
glm::quat sampleRotation(const ClipTrack& track, float time);

} // namespace engine
