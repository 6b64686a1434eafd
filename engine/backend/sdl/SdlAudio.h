// SDL2_mixer audio: generated clips become in-memory WAV chunks; one-shots play at full volume on
// any free channel (overlapping freely), music voices on reserved channels, and the listener
// volume scales everything at once. Without an audio device the game runs muted.
#pragma once
#include <string>
#include <future>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/audio/SoundData.h"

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

    /// Synthesized samples of sound assets by asset id.
    using Pcm = std::vector<std::pair<uint32_t, SoundData>>;
    /// Synthesizes the given recipes (no SDL, no world access: safe on a worker thread).
    static Pcm synthesizeAll(const std::vector<std::pair<uint32_t, const SoundRecipe*>>& recipes);
    /// The sound recipes of a world's assets (call on the main thread).
    static std::vector<std::pair<uint32_t, const SoundRecipe*>> recipesOf(const World& world);
    /// Loads synthesized clips as chunks now, so no frame waits for synthesis later.
    void preload(const Pcm& pcm);
    /// Synthesizes the short clips now and the long ones (music) on a worker thread; a clip
    /// asked for before its worker is done waits for it. Recipes must outlive the service.
    void preloadInBackground(const std::vector<std::pair<uint32_t, const SoundRecipe*>>& recipes);

protected:
    void applyListenerVolume(float volume) override;

private:
    void* chunk(SoundRef clip); // Mix_Chunk*
    void* load(uint32_t id, const SoundData& pcm);
    struct Voice {
        int id = 0;
        int channel = -1;
    };
    static constexpr int kChannels = 24;
    static constexpr int kMusicChannels = 2;
    void collectPending();
    bool m_open = false;
    std::future<Pcm> m_pending;
    std::vector<uint32_t> m_pendingIds;
    std::unordered_map<uint32_t, void*> m_chunks;
    Voice m_voices[kMusicChannels];
    int m_nextVoice = 1;
};

} // namespace engine
