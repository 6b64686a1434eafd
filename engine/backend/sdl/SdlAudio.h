// SDL audio with our own small mixer: synthesized clips stay as 16-bit mono samples; one-shots play
// at full volume on any free channel (overlapping freely, the oldest replaced when all are busy),
// music voices on two reserved channels, and the listener volume scales everything at once. The
// device's callback sums the channels and a limiter keeps loud moments under full scale; the main
// thread changes the channels under the device lock.
// Without an audio device the game runs muted.
#pragma once
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/audio/SoundData.h"

#include "engine/audio/Audio.h"

namespace engine {

class SdlAudio : public Audio {
public:
    /// Registers itself as the world's Audio service and opens the device (44100 Hz stereo,
    /// 1024-frame buffers, 24 channels), or with `deferDevice` leaves that to openDevice: until
    /// then clips and music start as usual and play from their start when it opens. A missing
    /// device is reported once; then every call is silent.
    explicit SdlAudio(World& world, bool deferDevice = false);
    /// Opens the device now (once; later calls do nothing).
    void openDevice();
    ~SdlAudio() override;

    /// True when a device is open.
    bool hasDevice() const { return m_device != 0; }

    void playClipAtPoint(SoundRef clip, const glm::vec3& position) override;
    using Audio::playClipAtPoint;
    int startMusic(SoundRef clip, bool loop, float volume) override;
    void stopMusic(int voice) override;
    void setMusicVolume(int voice, float volume) override;
    bool isMusicPlaying(int voice) const override;

    /// The sound recipes of a world's assets (call on the main thread).
    static std::vector<std::pair<uint32_t, const SoundRecipe*>> recipesOf(const World& world);

    /// Samples of one sound. A clip still being synthesized is not `ready`: until then only its
    /// worker touches `pcm`, and the mixer plays silence in its place.
    struct Clip {
        SoundData pcm;
        uint32_t step = 1u << 16; // source samples per output frame, 16.16 fixed point
        std::atomic<bool> ready{true};
    };
    /// Clips being synthesized on worker threads: each becomes playable the moment its worker is
    /// done. Needs no SDL and no world, so it can start before the library and the device are up.
    struct Synthesis {
        std::vector<std::pair<uint32_t, std::unique_ptr<Clip>>> clips;
        std::vector<std::future<void>> jobs;
        /// With startSynthesis(..., true): the synthesis itself, for the caller to run (each
        /// marks its clips ready), in the order the recipes came.
        std::vector<std::function<void()>> later;
        Synthesis();
        Synthesis(Synthesis&&) noexcept;
        Synthesis& operator=(Synthesis&&) noexcept;
        ~Synthesis(); // waits for the workers: a clip never goes while one writes it
    };
    /// Starts synthesizing the recipes: the long ones (music) on a worker each, the short ones
    /// together on one more. Recipes must outlive the result (and the service that takes it).
    /// With `later`, nothing runs yet: the jobs are left in `later` (a build without threads
    /// runs them after its first frame; the clips play silence until they are done).
    static Synthesis startSynthesis(const std::vector<std::pair<uint32_t, const SoundRecipe*>>& recipes,
                                    bool later = false);
    /// Takes clips started by startSynthesis. A clip asked for before its worker is done plays
    /// as soon as it is (silence until then): no frame waits for synthesis.
    void adopt(Synthesis&& synthesis);

protected:
    void applyListenerVolume(float volume) override;

private:
    struct Channel {
        const Clip* clip = nullptr; // null: free
        uint64_t pos = 0;           // 16.16 fixed point
        bool loop = false;
        int volume = 256; // 0..256
        uint64_t started = 0;
    };
    static constexpr int kChannels = 24;
    static constexpr int kMusicChannels = 2;
    struct Voice {
        int id = 0;
        int channel = -1;
    };

    const Clip* clip(SoundRef ref);
    const Clip* load(uint32_t id, SoundData&& pcm);
    static bool silent(const Clip* c);
    bool tryOpenDevice();
    static uint32_t stepFor(int outRate);
    static void callback(void* self, uint8_t* stream, int bytes);
    void mix(int16_t* out, int frames);
    static int toVolume(float v);

    uint32_t m_device = 0; // 0: no device (yet)
    bool m_opened = false; // openDevice ran
    bool m_muted = false;  // the device could not be opened: every call is silent
    int m_outRate = 44100;
    std::vector<std::future<void>> m_jobs;                       // synthesis workers, waited for before the clips go
    std::vector<std::unique_ptr<Clip>> m_leftovers;              // adopted twice: kept for their workers
    std::unordered_map<uint32_t, std::unique_ptr<Clip>> m_clips; // null entry: no such sound
    // Owned by the audio thread while the device runs; the main thread holds the lock to change it.
    Channel m_channels[kChannels];
    int m_master = 256;
    // Limiter state (audio thread only): the gain now and how fast it returns to 1 per frame.
    static constexpr float kCeiling = 32000.0f;
    float m_gain = 1.0f;
    float m_release = 0.0002f;
    uint64_t m_playCount = 0;
    std::vector<int32_t> m_accum; // the callback's mixing buffer, sized once when the device opens
    Voice m_voices[kMusicChannels];
    int m_nextVoice = 1;
};

} // namespace engine
