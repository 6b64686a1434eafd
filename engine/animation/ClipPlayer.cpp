// Clip player: per-clip state (time, speed, weight), blended into each bound child's local pose.
#include "engine/animation/ClipPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/AnimationSystem.h"
#include "engine/animation/ClipData.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

ClipPlayer::ClipPlayer(const ClipPlayer& o) : Component(o), clips(o.clips) {}

void ClipPlayer::onEnable() {
    // Bound now, with its children in place, so that the first play() allocates nothing.
    bind();
    if (!isPlayingAny()) return; // the first play() hands it to the system
    if (auto* s = world().service<AnimationSystem>()) s->addPlayer(*this);
}

void ClipPlayer::startAdvancing() {
    if (m_systemSlot >= 0 || !isRunning()) return;
    if (auto* s = world().service<AnimationSystem>()) s->addPlayer(*this);
}

void ClipPlayer::onDisable() {
    if (m_systemSlot < 0) return;
    if (auto* s = world().service<AnimationSystem>())
        s->removePlayer(*this);
    else
        m_systemSlot = -1;
}

// Resolves clips and child paths once; every later frame works on these arrays.
inline bool ClipPlayer::boundToClips() const {
    if (!m_bound || clips.size() != m_states.size()) return false;
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i].id != m_states[i].clipId) return false;
    return true;
}

void ClipPlayer::bind() {
    // Rebind only when the authored list changed (a tuning aid or game code replaced it).
    if (boundToClips()) return;
    m_bound = true;
    const Assets& assets = world().assets();
    m_states.assign(clips.size(), State{});
    m_channels.clear();
    m_bindings.clear();
    for (size_t i = 0; i < clips.size() && i < 0xffff; ++i) {
        State& s = m_states[i];
        s.clipId = clips[i].id;
        if (!assets.valid(s.clipId) || assets.kind(s.clipId) != AssetKind::Clip) continue;
        s.data = assets.data<ClipData>(s.clipId);
        if (!s.data) continue;
        for (const ClipTrack& track : s.data->tracks) {
            Entity* target = track.path.empty() ? nullptr : entity().findChild(track.path);
            if (!target) {
                logDiagf("ClipPlayer on %s: clip '%s' animates '%s', which is not a child; track ignored",
                         entity().name().c_str(), assets.name(s.clipId).c_str(), track.path.c_str());
                continue;
            }
            size_t ch = 0;
            while (ch < m_channels.size() &&
                   !(m_channels[ch].target.get() == target && m_channels[ch].property == uint8_t(track.property)))
                ++ch;
            if (ch == m_channels.size()) {
                if (ch >= 0xffff) continue;
                m_channels.push_back({Ref<Entity>(target), uint8_t(track.property)});
            }
            m_bindings.push_back({uint16_t(i), uint16_t(ch), &track});
        }
    }
    m_accumVec.assign(m_channels.size(), glm::vec3(0.0f));
    m_accumRot.assign(m_channels.size(), glm::quat(0, 0, 0, 0));
    m_accumWeight.assign(m_channels.size(), 0.0f);
}

int ClipPlayer::findState(std::string_view name) const {
    const_cast<ClipPlayer*>(this)->bind();
    const Assets& assets = world().assets();
    for (size_t i = 0; i < m_states.size(); ++i)
        if (m_states[i].clipId && assets.name(m_states[i].clipId) == name) return int(i);
    return -1;
}

int ClipPlayer::stateOrReport(std::string_view name) const {
    int i = findState(name);
    if (i >= 0 && m_states[size_t(i)].data) return i;
    uint32_t h = nameId(name);
    if (std::find(m_reported.begin(), m_reported.end(), h) == m_reported.end()) {
        m_reported.push_back(h);
        logDiagf("ClipPlayer on %s: no clip named '%.*s'", entity().name().c_str(), int(name.size()), name.data());
    }
    return -1;
}

void ClipPlayer::startState(State& s, float weight) {
    s.playing = true;
    s.time = 0;
    s.weight = weight;
    startAdvancing();
}

void ClipPlayer::play(std::string_view name) {
    int i = stateOrReport(name);
    if (i < 0) return;
    for (size_t k = 0; k < m_states.size(); ++k) {
        State& s = m_states[k];
        if (int(k) == i) continue;
        s.playing = false;
        s.time = 0;
        s.weight = s.target = 0;
    }
    State& s = m_states[size_t(i)];
    if (!s.playing) startState(s, 1);
    s.weight = s.target = 1;
    s.fadeRate = 0;
}

void ClipPlayer::crossFade(std::string_view name, float seconds) {
    if (!(seconds > 0)) {
        play(name);
        return;
    }
    int i = stateOrReport(name);
    if (i < 0) return;
    // A constant rate, not one derived from what is left, so calling this every frame keeps the
    // same fade going instead of restarting or stretching it.
    float rate = 1.0f / seconds;
    for (size_t k = 0; k < m_states.size(); ++k) {
        State& s = m_states[k];
        if (int(k) == i || !s.playing) continue;
        s.target = 0;
        s.fadeRate = rate;
    }
    State& s = m_states[size_t(i)];
    if (!s.playing) startState(s, 0);
    s.target = 1;
    s.fadeRate = rate;
}

void ClipPlayer::stopAll() {
    for (State& s : m_states) {
        s.playing = false;
        s.time = 0;
        s.weight = s.target = 0;
    }
}

void ClipPlayer::stop(std::string_view name) {
    int i = stateOrReport(name);
    if (i < 0) return;
    State& s = m_states[size_t(i)];
    s.playing = false;
    s.time = 0;
    s.weight = s.target = 0;
}

void ClipPlayer::setSpeed(std::string_view name, float speed) {
    int i = stateOrReport(name);
    if (i < 0) return;
    m_states[size_t(i)].speed = std::isfinite(speed) ? speed : 0.0f;
}

float ClipPlayer::speed(std::string_view name) const {
    int i = stateOrReport(name);
    return i < 0 ? 0.0f : m_states[size_t(i)].speed;
}

float ClipPlayer::normalizedTime(std::string_view name) const {
    int i = stateOrReport(name);
    if (i < 0) return 0.0f;
    const State& s = m_states[size_t(i)];
    if (!s.playing) return 0.0f;
    return s.data->length > 0 ? s.time / s.data->length : 1.0f;
}

bool ClipPlayer::isPlaying(std::string_view name) const {
    int i = stateOrReport(name);
    return i >= 0 && m_states[size_t(i)].playing;
}

bool ClipPlayer::isPlayingAny() const {
    for (const State& s : m_states)
        if (s.playing) return true;
    return false;
}

float ClipPlayer::weight(std::string_view name) const {
    int i = stateOrReport(name);
    return i < 0 || !m_states[size_t(i)].playing ? 0.0f : m_states[size_t(i)].weight;
}

// The time a clip is posed at: a loop's time wrapped into [0, length), a once clip's clamped to its
// length. The one place clip time is wrapped.
inline float ClipPlayer::poseTime(const State& s) {
    const float length = s.data->length;
    const float t = s.time;
    if (!s.data->loop || !(length > 0)) return std::clamp(t, 0.0f, length);
    if (t >= 0 && t < length) return t;
    float wrapped = t - std::floor(t / length) * length;
    if (wrapped < 0 || wrapped >= length) {
        // The pass count rounded to one too many or too few: the exact remainder instead.
        wrapped = std::fmod(t, length);
        if (wrapped < 0) wrapped += length;
    }
    return wrapped;
}

bool ClipPlayer::advance(float dt) {
    if (m_states.size() == 1 && m_bound && clips.size() == 1 && clips[0].id == m_states[0].clipId)
        return advanceSole(dt);
    if (!isPlayingAny()) return false;
    // A clip list replaced meanwhile rebinds here (or on the next play()).
    if (!boundToClips()) bind();
    const State* only = nullptr;
    if (!stepStates(dt, only)) return false;
    if (m_bindings.empty()) return true;
    if (only && only->weight == 1.0f)
        poseFrom(*only);
    else
        poseBlended();
    return true;
}

// advance for a player of one clip, bound to it (every coin): the same steps without the loops.
inline bool ClipPlayer::advanceSole(float dt) {
    State& s = m_states[0];
    if (!s.playing || !s.data) return false;
    const State* only = nullptr;
    if (!stepStates(dt, only)) return false;
    if (m_bindings.empty()) return true;
    if (only && only->weight == 1.0f)
        poseFrom(*only);
    else
        poseBlended();
    return true;
}

// Moves every playing clip's time and weight on by dt; a clip faded out to nothing stops.
// Whether any clip is still playing; only is the one clip shown (with a weight above 0) when
// there is exactly one (a coin's spin, a runner between fades), else null.
inline bool ClipPlayer::stepStates(float dt, const State*& only) {
    bool any = false;
    int shown = 0;
    for (State& s : m_states) {
        if (!s.playing || !s.data) {
            if (s.playing && s.weight > 0 && ++shown == 1) only = &s;
            continue;
        }
        // Time is not wrapped here: a loop's normalized time keeps counting passes, and a once
        // clip keeps reading at least 1 after its end while sampling holds the last pose.
        s.time += dt * s.speed;
        if (s.fadeRate > 0 && s.weight != s.target) {
            float stepW = s.fadeRate * dt;
            s.weight =
                s.weight < s.target ? std::min(s.target, s.weight + stepW) : std::max(s.target, s.weight - stepW);
        } else {
            s.weight = s.target;
        }
        if (s.target <= 0 && s.weight <= 0) {
            s.playing = false; // faded out
            s.time = 0;
            continue;
        }
        any = true;
        if (s.weight > 0 && ++shown == 1) only = &s;
    }
    if (shown != 1) only = nullptr;
    return any;
}

// Poses straight from one clip, without the blend buffers.
inline void ClipPlayer::poseFrom(const State& only) {
    const uint16_t state = uint16_t(&only - m_states.data());
    const float t = poseTime(only);
    for (const Binding& b : m_bindings) {
        if (b.state != state) continue;
        Entity* target = m_channels[b.channel].target.get();
        if (!target) continue;
        Transform& tr = target->transform();
        switch (b.track->property) {
        case ClipProperty::Position: tr.setLocalPosition(sampleVector(*b.track, t)); break;
        case ClipProperty::Scale: tr.setLocalScale(sampleVector(*b.track, t)); break;
        case ClipProperty::Rotation: tr.setLocalRotation(sampleRotationInline(*b.track, t)); break;
        }
    }
}

// Blends every playing clip by weight into each channel, then poses the channels.
void ClipPlayer::poseBlended() {
    std::fill(m_accumVec.begin(), m_accumVec.end(), glm::vec3(0.0f));
    std::fill(m_accumRot.begin(), m_accumRot.end(), glm::quat(0, 0, 0, 0));
    std::fill(m_accumWeight.begin(), m_accumWeight.end(), 0.0f);
    for (const Binding& b : m_bindings) {
        const State& s = m_states[b.state];
        if (!s.playing || s.weight <= 0) continue;
        const float t = poseTime(s);
        const float w = s.weight;
        if (b.track->property == ClipProperty::Rotation) {
            glm::quat q = sampleRotation(*b.track, t);
            glm::quat& acc = m_accumRot[b.channel];
            if (glm::dot(acc, q) < 0) q = -q;
            acc = glm::quat(acc.w + q.w * w, acc.x + q.x * w, acc.y + q.y * w, acc.z + q.z * w);
        } else {
            m_accumVec[b.channel] += sampleVector(*b.track, t) * w;
        }
        m_accumWeight[b.channel] += w;
    }
    for (size_t ch = 0; ch < m_channels.size(); ++ch) {
        float w = m_accumWeight[ch];
        if (w <= 0) continue;
        Entity* target = m_channels[ch].target.get();
        if (!target) continue;
        Transform& tr = target->transform();
        switch (ClipProperty(m_channels[ch].property)) {
        case ClipProperty::Position: tr.setLocalPosition(m_accumVec[ch] / w); break;
        case ClipProperty::Scale: tr.setLocalScale(m_accumVec[ch] / w); break;
        case ClipProperty::Rotation: {
            glm::quat q = m_accumRot[ch];
            float len = std::sqrt(glm::dot(q, q));
            if (len > 1e-8f) tr.setLocalRotation(q / len);
            break;
        }
        }
    }
}

ENGINE_REGISTER_COMPONENT(ClipPlayer);

} // namespace engine
