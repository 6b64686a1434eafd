#include "engine/backend/sdl/SdlAudio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/backend/sdl/QuietStderr.h"
#include "engine/backend/sdl/SdlApi.h"
#include "engine/content/procedural/Synth.h"
#include "engine/core/Log.h"
#include "engine/core/Workers.h"
#include "engine/core/World.h"

namespace engine {

namespace {

constexpr int kRate = 44100;
constexpr int kBufferFrames = 1024;

/// Holds the device lock for a scope: the callback never sees a half-changed channel.
class DeviceLock {
public:
    explicit DeviceLock(uint32_t device) : m_device(device) {
        if (m_device) SDL_LockAudioDevice(m_device);
    }
    ~DeviceLock() {
        if (m_device) SDL_UnlockAudioDevice(m_device);
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    uint32_t m_device;
};

} // namespace

int SdlAudio::toVolume(float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 256.0f)); }

SdlAudio::SdlAudio(World& world, bool deferDevice) : Audio(world) {
    world.setService<Audio>(this);
    if (!deferDevice) openDevice();
}

void SdlAudio::openDevice() {
    if (m_opened) return;
    m_opened = true;
    if (!tryOpenDevice()) {
        // Muted from now on: whatever was started before the device is forgotten.
        m_muted = true;
        for (Channel& ch : m_channels) ch = Channel{};
        for (Voice& v : m_voices) v = Voice{};
        return;
    }
    m_release = 1.0f - std::exp(-1.0f / (0.1f * float(m_outRate))); // 0.1 s to recover
    for (auto& [id, c] : m_clips)
        if (c) c->step = stepFor(m_outRate);
    applyListenerVolume(listenerVolume());
    SDL_PauseAudioDevice(m_device, 0);
}

bool SdlAudio::tryOpenDevice() {
    std::string error;
    if (!sdl::load(error)) {
        logDiagf("audio: %s: the game runs muted", error.c_str());
        return false;
    }
    int initResult = 0;
    {
        QuietStderr quiet;
        initResult = SDL_InitSubSystem(SDL_INIT_AUDIO);
    }
    if (initResult != 0) {
        logDiagf("audio: no audio device (%s): the game runs muted", SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kBufferFrames;
    want.callback = &SdlAudio::callback;
    want.userdata = this;
    // Only the rate may differ from what we ask (clips are stepped to it); SDL converts the rest.
    // The mixing buffer is sized before the callback can run.
    m_accum.assign(size_t(kBufferFrames) * 4, 0);
    uint32_t device = 0;
    {
        QuietStderr quiet;
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    }
    if (device == 0) {
        logDiagf("audio: cannot open the audio device (%s): the game runs muted", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // The device starts paused: nothing is mixed until openDevice unpauses it.
    m_accum.assign(size_t(std::max<int>(have.samples, kBufferFrames)) * 4, 0);
    m_outRate = have.freq > 0 ? have.freq : kRate;
    m_device = device;
    return true;
}

uint32_t SdlAudio::stepFor(int outRate) {
    // Every clip is made at kRate.
    return uint32_t(std::max<uint64_t>(1, (uint64_t(kRate) << 16) / uint64_t(outRate)));
}

SdlAudio::~SdlAudio() {
    if (World* w = &world(); w->service<Audio>() == this) w->setService<Audio>(nullptr);
    if (m_device) {
        // Closing waits for a running callback; the clips outlive it.
        SDL_CloseAudioDevice(m_device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    for (auto& job : m_jobs)
        if (job.valid()) job.wait();
}

void SdlAudio::callback(void* self, uint8_t* stream, int bytes) {
    static_cast<SdlAudio*>(self)->mix(reinterpret_cast<int16_t*>(stream), bytes / 4);
}

void SdlAudio::mix(int16_t* out, int frames) {
    // SDL may ask for more than one buffer's worth: mix in pieces that fit the buffer.
    while (frames > 0) {
        int n = std::min<int>(frames, int(m_accum.size()));
        std::fill(m_accum.begin(), m_accum.begin() + n, 0);
        for (Channel& ch : m_channels) {
            // A clip still being synthesized is silent and waits at its start.
            if (!ch.clip || !ch.clip->ready.load(std::memory_order_acquire)) continue;
            const std::vector<int16_t>& s = ch.clip->pcm.samples;
            const uint64_t len = uint64_t(s.size()) << 16;
            const int vol = ch.volume;
            for (int i = 0; i < n; ++i) {
                if (ch.pos >= len) {
                    if (!ch.loop || len == 0) {
                        ch.clip = nullptr;
                        break;
                    }
                    ch.pos -= len;
                }
                m_accum[size_t(i)] += int32_t(s[size_t(ch.pos >> 16)]) * vol;
                ch.pos += ch.clip->step;
            }
        }
        const float master = float(m_master) / (256.0f * 256.0f); // channel and master volumes, 8.8 each
        for (int i = 0; i < n; ++i) {
            float v = float(m_accum[size_t(i)]) * master;
            // A limiter instead of hard clipping: when many sounds pile up (a coin line under the
            // music) the gain drops at once to keep the peak under the ceiling, then recovers over
            // about a tenth of a second, so a loud moment gets quieter rather than crackling.
            float a = std::fabs(v) * m_gain;
            if (a > kCeiling) m_gain = kCeiling / std::fabs(v);
            v *= m_gain;
            m_gain += (1.0f - m_gain) * m_release;
            int16_t sample = int16_t(std::clamp(std::lround(v), -32768l, 32767l));
            out[2 * i] = sample;
            out[2 * i + 1] = sample;
        }
        out += 2 * n;
        frames -= n;
    }
}

const SdlAudio::Clip* SdlAudio::load(uint32_t id, SoundData&& pcm) {
    auto c = std::make_unique<Clip>();
    c->pcm = std::move(pcm); // the samples move in: no second copy of a long track
    c->step = stepFor(m_outRate);
    const Clip* raw = c.get();
    m_clips[id] = std::move(c);
    return raw;
}

SdlAudio::Synthesis::Synthesis() = default;
SdlAudio::Synthesis::Synthesis(Synthesis&&) noexcept = default;
SdlAudio::Synthesis& SdlAudio::Synthesis::operator=(Synthesis&&) noexcept = default;
SdlAudio::Synthesis::~Synthesis() {
    for (auto& job : jobs)
        if (job.valid()) job.wait();
}

SdlAudio::Synthesis SdlAudio::startSynthesis(const std::vector<std::pair<uint32_t, const SoundRecipe*>>& recipes,
                                             bool later) {
    Synthesis out;
    std::vector<std::pair<Clip*, const SoundRecipe*>> shorts;
    auto launch = [&out, later](std::vector<std::pair<Clip*, const SoundRecipe*>> work) {
        auto job = [work] {
            for (const auto& [clip, recipe] : work) {
                clip->pcm = synthesize(*recipe, kRate);
                clip->ready.store(true, std::memory_order_release);
            }
        };
        if (later)
            out.later.push_back(job);
        else if constexpr (kWorkerLaunch == std::launch::deferred)
            job(); // no threads: made now
        else
            out.jobs.push_back(runOnWorker(job));
    };
    for (const auto& [id, recipe] : recipes) {
        auto clip = std::make_unique<Clip>();
        clip->ready.store(false, std::memory_order_relaxed);
        // The long ones (music) start first, each on its own worker, so the first track asked for
        // waits for its own synthesis only.
        if (recipe->duration > 2.0f)
            launch({{clip.get(), recipe}});
        else
            shorts.push_back({clip.get(), recipe});
        out.clips.push_back({id, std::move(clip)});
    }
    if (!shorts.empty()) launch(std::move(shorts));
    return out;
}

void SdlAudio::adopt(Synthesis&& synthesis) {
    // Every clip comes out at kRate: its step is known before its samples are.
    const uint32_t step = stepFor(m_outRate);
    DeviceLock lock(m_device);
    for (auto& [id, clip] : synthesis.clips) {
        if (m_clips.count(id)) continue; // kept until the jobs are done, below
        clip->step = step;
        m_clips[id] = std::move(clip);
    }
    // Clips left in `synthesis` (already loaded ids) must outlive their workers too.
    for (auto& job : synthesis.jobs) m_jobs.push_back(std::move(job));
    synthesis.jobs.clear();
    for (auto& [id, clip] : synthesis.clips)
        if (clip) m_leftovers.push_back(std::move(clip));
}

const SdlAudio::Clip* SdlAudio::clip(SoundRef ref) {
    auto it = m_clips.find(ref.id);
    if (it != m_clips.end()) return it->second.get();
    const SoundRecipe* r = soundRecipe(world().assets(), ref);
    if (!r) {
        m_clips[ref.id] = nullptr;
        return nullptr;
    }
    return load(ref.id, synthesize(*r, kRate));
}

bool SdlAudio::silent(const Clip* c) {
    // A clip still being made counts as sound: its worker has not said it is empty.
    return !c || (c->ready.load(std::memory_order_acquire) && c->pcm.samples.empty());
}

std::vector<std::pair<uint32_t, const SoundRecipe*>> SdlAudio::recipesOf(const World& world) {
    std::vector<std::pair<uint32_t, const SoundRecipe*>> out;
    for (uint32_t id : world.assets().all(AssetKind::Sound)) {
        SoundRef r;
        r.id = id;
        if (const SoundRecipe* rec = soundRecipe(world.assets(), r)) out.push_back({id, rec});
    }
    return out;
}

void SdlAudio::playClipAtPoint(SoundRef ref, const glm::vec3&) {
    if (m_muted) return;
    const Clip* c = clip(ref);
    if (silent(c)) return;
    DeviceLock lock(m_device);
    // A free one-shot channel, or else the one playing longest: a new sound is never dropped.
    Channel* pick = nullptr;
    for (int i = kMusicChannels; i < kChannels; ++i) {
        Channel& ch = m_channels[i];
        if (!ch.clip) {
            pick = &ch;
            break;
        }
        if (!pick || ch.started < pick->started) pick = &ch;
    }
    // One-shots play at the effects volume; the listener volume is the master over it.
    *pick = Channel{c, 0, false, int(effectsVolume() * 256.0f + 0.5f), ++m_playCount};
}

int SdlAudio::startMusic(SoundRef ref, bool loop, float volume) {
    if (m_muted) return 0;
    const Clip* c = clip(ref);
    if (silent(c)) return 0;
    DeviceLock lock(m_device);
    int slot = 0;
    for (int i = 0; i < kMusicChannels; ++i)
        if (m_voices[i].id == 0 || !m_channels[i].clip) {
            slot = i;
            break;
        }
    Voice& v = m_voices[slot];
    v.channel = slot;
    v.id = m_nextVoice++;
    m_channels[slot] = Channel{c, 0, loop, toVolume(volume), ++m_playCount};
    return v.id;
}

void SdlAudio::stopMusic(int voice) {
    if (m_muted || voice <= 0) return;
    DeviceLock lock(m_device);
    for (Voice& v : m_voices)
        if (v.id == voice) {
            m_channels[v.channel].clip = nullptr;
            v.id = 0;
        }
}

void SdlAudio::setMusicVolume(int voice, float volume) {
    if (m_muted) return;
    DeviceLock lock(m_device);
    for (Voice& v : m_voices)
        if (v.id == voice) m_channels[v.channel].volume = toVolume(volume);
}

bool SdlAudio::isMusicPlaying(int voice) const {
    if (m_muted || voice <= 0) return false;
    DeviceLock lock(m_device);
    for (const Voice& v : m_voices)
        if (v.id == voice) return m_channels[v.channel].clip != nullptr;
    return false;
}

void SdlAudio::applyListenerVolume(float volume) {
    if (m_muted) return;
    DeviceLock lock(m_device);
    m_master = toVolume(volume);
}

} // namespace engine
