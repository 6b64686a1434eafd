// Audio without a device: records each one-shot as a "sound NAME" trace event and keeps the
// state of music voices (a once clip ends after its recipe's length, in unscaled time).
#pragma once
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/World.h"

namespace engine {

class HeadlessAudio : public Audio, public WorldSystem {
public:
    /// Registers itself as the world's Audio service and as a system (to age music voices).
    explicit HeadlessAudio(World& world);
    ~HeadlessAudio() override;

    void playClipAtPoint(SoundRef clip, const glm::vec3& position) override;
    using Audio::playClipAtPoint;
    int startMusic(SoundRef clip, bool loop, float volume) override;
    void stopMusic(int voice) override;
    void setMusicVolume(int voice, float volume) override;
    bool isMusicPlaying(int voice) const override;
    void phase(Phase p) override;

    // State for tests.
    /// One-shots played so far.
    int oneShotCount() const { return m_oneShots; }
    /// Name of the last one-shot clip, where it played and the listener volume it heard.
    const std::string& lastClip() const { return m_lastClip; }
    const glm::vec3& lastPosition() const { return m_lastPosition; }
    float lastEffectiveVolume() const { return m_lastVolume; }
    /// Voices playing now.
    int playingVoices() const;
    /// Own volume of a voice times the listener volume (0 when not playing).
    float effectiveMusicVolume(int voice) const;

private:
    struct Voice {
        int id = 0;
        SoundRef clip;
        bool loop = false;
        float volume = 1;
        double remaining = 0;
        bool playing = false;
    };
    const Voice* voice(int id) const;

    std::vector<Voice> m_voices;
    int m_nextVoice = 1;
    int m_oneShots = 0;
    std::string m_lastClip;
    glm::vec3 m_lastPosition{0};
    float m_lastVolume = 0;
};

} // namespace engine
