// Track sampling: linear between keys, slerp for rotations, held at both ends.
#include "engine/animation/ClipData.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

namespace engine {

namespace {
// Index i of the key pair (i, i + 1) around time and the blend between them; keys are sorted.
// i is the last key at or before time (equal times: the last of them).
size_t locate(const std::vector<ClipKey>& keys, float time, float& f) {
    f = 0;
    if (keys.size() < 2 || time <= keys.front().time) return 0;
    if (time >= keys.back().time) {
        f = 1;
        return keys.size() - 2;
    }
    size_t i = 0;
    if (keys.size() <= 8) {
        // Clips have a handful of keys: a scan beats the binary search's branches.
        while (keys[i + 1].time <= time) ++i;
    } else {
        auto it =
            std::upper_bound(keys.begin(), keys.end(), time, [](float t, const ClipKey& k) { return t < k.time; });
        i = size_t(it - keys.begin()) - 1;
    }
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
    if (track.spin.steady) {
        const ClipSpin& spin = track.spin;
        const float t = std::clamp(time, spin.startTime, spin.endTime);
        const float half = 0.5f * (spin.startAngle + spin.rate * (t - spin.startTime));
        const float s = std::sin(half);
        return glm::quat(std::cos(half), spin.axis.x * s, spin.axis.y * s, spin.axis.z * s);
    }
    float f;
    size_t i = locate(track.keys, time, f);
    if (track.arcs.size() + 1 != track.rotations.size()) {
        // glm::slerp takes the shorter arc.
        return glm::normalize(glm::slerp(track.rotations[i], track.rotations[i + 1], f));
    }
    // glm::slerp's own arithmetic with the arc's angle and sine prepared: the same results.
    const ClipArc& arc = track.arcs[i];
    const glm::quat& x = track.rotations[i];
    if (arc.linear) {
        const glm::quat& z = arc.to;
        return glm::normalize(
            glm::quat(glm::mix(x.w, z.w, f), glm::mix(x.x, z.x, f), glm::mix(x.y, z.y, f), glm::mix(x.z, z.z, f)));
    }
    return glm::normalize((std::sin((1.0f - f) * arc.angle) * x + std::sin(f * arc.angle) * arc.to) / arc.sinAngle);
}

namespace {
// Whether the keys turn at least once around one axis, by an angle that grows at one rate along
// the slerp's shorter arcs; fills the spin when so.
ClipSpin findSteadySpin(const ClipTrack& track) {
    ClipSpin spin;
    const std::vector<glm::quat>& q = track.rotations;
    const std::vector<ClipKey>& keys = track.keys;
    if (q.size() < 2 || keys.size() != q.size()) return spin;
    glm::vec3 axis(0.0f);
    for (const glm::quat& r : q) {
        const glm::vec3 v(r.x, r.y, r.z);
        if (glm::length(v) > 1e-3f) {
            axis = glm::normalize(v);
            break;
        }
    }
    if (axis == glm::vec3(0.0f)) return spin; // no turn at all
    // Half angles of the keys, each continued from the one before along the shorter arc.
    std::vector<double> half(q.size());
    for (size_t i = 0; i < q.size(); ++i) {
        const glm::vec3 v(q[i].x, q[i].y, q[i].z);
        const float along = glm::dot(v, axis);
        if (glm::length(v - along * axis) > 1e-5f) return spin; // another axis
        double h = std::atan2(double(along), double(q[i].w));
        if (i > 0) {
            const double pi = 3.14159265358979323846;
            const double d = std::remainder(h - half[i - 1], pi);     // q and -q are one rotation
            if (std::fabs(std::fabs(d) - pi / 2) < 1e-4) return spin; // a half turn: no shorter arc
            h = half[i - 1] + d;
        }
        half[i] = h;
    }
    const double span = double(keys.back().time) - double(keys.front().time);
    if (!(span > 0)) return spin;
    // Only whole turns and more (a coin, a wheel): a swing of a limb keeps the slerp's exact values.
    const double pi = 3.14159265358979323846;
    if (std::fabs(half.back() - half.front()) < pi - 1e-4) return spin;
    const double rate = 2 * (half.back() - half.front()) / span;
    for (size_t i = 0; i + 1 < q.size(); ++i) {
        const double dt = double(keys[i + 1].time) - double(keys[i].time);
        if (!(dt > 0)) return spin;
        if (std::fabs(2 * (half[i + 1] - half[i]) / dt - rate) > 1e-4 * std::max(1.0, std::fabs(rate))) return spin;
    }
    spin.steady = true;
    spin.axis = axis;
    spin.startTime = keys.front().time;
    spin.endTime = keys.back().time;
    spin.startAngle = float(2 * half.front());
    spin.rate = float(rate);
    return spin;
}
} // namespace

void prepareArcs(ClipTrack& track) {
    track.spin = findSteadySpin(track);
    track.arcs.clear();
    if (track.property != ClipProperty::Rotation || track.rotations.size() < 2 ||
        track.rotations.size() != track.keys.size())
        return;
    track.arcs.resize(track.rotations.size() - 1);
    for (size_t i = 0; i + 1 < track.rotations.size(); ++i) {
        ClipArc& arc = track.arcs[i];
        arc.to = track.rotations[i + 1];
        float cosTheta = glm::dot(track.rotations[i], arc.to);
        if (cosTheta < 0) {
            arc.to = -arc.to;
            cosTheta = -cosTheta;
        }
        arc.linear = cosTheta > 1.0f - glm::epsilon<float>();
        if (!arc.linear) {
            arc.angle = std::acos(cosTheta);
            arc.sinAngle = std::sin(arc.angle);
        }
    }
}

} // namespace engine
