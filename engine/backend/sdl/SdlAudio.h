// SDL2_mixer audio: generated clips become in-memory WAV chunks; one-shots play at full volume on
// any free channel (overlapping freely), music voices on reserved channels, and the listener
// volume scales everything at once. Without an audio device the game runs muted.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/Audio.h"

namespace engine {

class SdlAudio : public Audio {
public:
    /// Opens the device (44100 Hz mono-as-stereo, chunk 1024, 24 channels) and registers itself as
    /// the world's Audio service. A missing device is reported once; then every call is silent.
    explicit SdlAudio(World& world);
    ~SdlAudio() override;

    /// True when a device is open.
    bool hasDevice() const { return m_open; }

    void playClipAtPoint(SoundRef clip, const glm::vec3& position) override;
    using Audio::playClipAtPoint;
    int startMusic(SoundRef clip, bool loop, float volume) override;
    void stopMusic(int voice) override;
    void setMusicVolume(int voice, float volume) override;
    bool isMusicPlaying(int voice) const override;

    /// Synthesizes and loads every sound asset now (start-up), so no frame waits for it later.
    void preload();

protected:
    void applyListenerVolume(float volume) override;

private:
    void* chunk(SoundRef clip); // Mix_Chunk*
    struct Voice {
        int id = 0;
        int channel = -1;
    };
    static constexpr int kChannels = 24;
    static constexpr int kMusicChannels = 2;
    bool m_open = false;
    std::unordered_map<uint32_t, void*> m_chunks;
    Voice m_voices[kMusicChannels];
    int m_nextVoice = 1;
};

} // namespace engine
