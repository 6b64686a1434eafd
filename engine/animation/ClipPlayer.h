// Plays clips on the entity's children: play, cross-fade, stop, per-clip speed, normalized time.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"

namespace engine {

class AnimationSystem;
struct ClipData;
struct ClipTrack;

/// Clip player component. Clips are named by their asset names. A clip that is "playing" is
/// advancing, or, for a once clip past its end, holding its last pose; it stays playing until it
/// is stopped or replaced by play/crossFade of another clip. Unknown names log once per name
/// and do nothing (queries return 0 / false).
class ClipPlayer : public Component {
public:
    /// The clips this player can play.
    std::vector<ClipRef> clips;

    ClipPlayer() = default;
    /// Copies the clip list only; the copy starts with nothing playing and default speeds.
    ClipPlayer(const ClipPlayer& o);

    void visit(FieldVisitor& v) override { field(v, "clips", clips); }
    void onEnable() override;
    void onDisable() override;

    /// Continues the clip if it is playing, else starts it at time 0 with full weight; stops the others.
    void play(std::string_view name);
    /// Fades the clip's weight to 1 and every other clip's to 0 over seconds (starting the clip at 0
    /// if it is not playing); calling it again every frame keeps the same fade going.
    void crossFade(std::string_view name, float seconds);
    /// Stops every clip; the entities keep their last pose.
    void stopAll();
    /// Stops one clip.
    void stop(std::string_view name);
    /// Sets a clip's speed (1 = as authored); kept across play and stop.
    void setSpeed(std::string_view name, float speed);
    /// A clip's speed (0 for an unknown name).
    float speed(std::string_view name) const;
    /// Clip time over length, not wrapped (a loop's second pass reads 1..2); a once clip past its end
    /// reads at least 1 until stopped or replaced; 0 when not playing.
    float normalizedTime(std::string_view name) const;
    /// Whether the clip is playing (advancing, or a once clip holding its last pose).
    bool isPlaying(std::string_view name) const;
    /// Whether any clip is playing.
    bool isPlayingAny() const;
    /// Current blend weight of a clip (0..1).
    float weight(std::string_view name) const;

    /// Advances the clips by dt (times each clip's speed) and poses the bound children. False when
    /// nothing plays any more: the animation system then stops advancing the player until a clip
    /// starts again.
    bool advance(float dt);

private:
    friend class AnimationSystem;
    struct State {
        uint32_t clipId = 0;
        const ClipData* data = nullptr;
        float time = 0; // clip time, seconds (not wrapped)
        float speed = 1;
        float weight = 0;
        float target = 0;   // weight it fades towards
        float fadeRate = 0; // weight per second; 0 = jump to target
        bool playing = false;
    };
    struct Channel {
        Ref<Entity> target;
        uint8_t property = 0; // ClipProperty
    };
    struct Binding {
        uint16_t state;   // clip index
        uint16_t channel; // index in m_channels
        const ClipTrack* track;
    };
    void bind();
    bool boundToClips() const;
    int findState(std::string_view name) const;
    int stateOrReport(std::string_view name) const;
    void startState(State& s, float weight);
    void startAdvancing();
    static float poseTime(const State& s);
    bool advanceSole(float dt);
    bool stepStates(float dt, const State*& only);
    void poseFrom(const State& only);
    void poseBlended();

    std::vector<State> m_states;
    std::vector<Channel> m_channels;
    std::vector<Binding> m_bindings;
    // Per-channel blend accumulators (sized at bind time).
    std::vector<glm::vec3> m_accumVec;
    std::vector<glm::quat> m_accumRot;
    std::vector<float> m_accumWeight;
    mutable std::vector<uint32_t> m_reported; // hashes of unknown names already reported
    bool m_bound = false;
    int32_t m_systemSlot = -1;
};

} // namespace engine
