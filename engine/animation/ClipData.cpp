// Track sampling: linear between keys, slerp for rotations, held at both ends.
#include "engine/animation/ClipData.h"

#include <algorithm>

namespace engine {

namespace {
// Index i of the key pair (i, i + 1) around time and the blend between them; keys are sorted.
size_t locate(const std::vector<ClipKey>& keys, float time, float& f) {
    f = 0;
    if (keys.size() < 2 || time <= keys.front().time) return 0;
    if (time >= keys.back().time) {
        f = 1;
        return keys.size() - 2;
    }
    auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const ClipKey& k) { return t < k.time; });
    size_t i = size_t(it - keys.begin()) - 1;
    float span = keys[i + 1].time - keys[i].time;
    f = span > 0 ? (time - keys[i].time) / span : 1.0f;
    return i;
}
} // namespace

glm::vec3 sampleVector(const ClipTrack& track, float time) {
    if (track.keys.empty()) return glm::vec3(0.0f);
    if (track.keys.size() == 1) return track.keys[0].value;
    float f;
    size_t i = locate(track.keys, time, f);
    return glm::mix(track.keys[i].value, track.keys[i + 1].value, f);
}

glm::quat sampleRotation(const ClipTrack& track, float time) {
    if (track.rotations.empty()) return glm::quat(1, 0, 0, 0);
    if (track.rotations.size() == 1 || track.keys.size() != track.rotations.size()) return track.rotations[0];
    float f;
    size_t i = locate(track.keys, time, f);
    // glm::slerp takes the shorter arc.
    return glm::normalize(glm::slerp(track.rotations[i], track.rotations[i + 1], f));
}

} // namespace engine
