#include "engine/backend/sdl/SdlAudio.h"

#include <cmath>
#include <cstring>

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/content/procedural/Synth.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

namespace {

/// A RIFF/WAVE file image of 16-bit mono PCM, for Mix_LoadWAV_RW.
std::vector<uint8_t> wavImage(const SoundData& s) {
    uint32_t dataBytes = uint32_t(s.samples.size() * 2);
    std::vector<uint8_t> out(44 + dataBytes);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&out[at], &v, 2); };
    std::memcpy(&out[0], "RIFF", 4);
    put32(4, 36 + dataBytes);
    std::memcpy(&out[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1); // PCM
    put16(22, 1); // mono
    put32(24, uint32_t(s.sampleRate));
    put32(28, uint32_t(s.sampleRate) * 2);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(&out[36], "data", 4);
    put32(40, dataBytes);
    if (dataBytes) std::memcpy(&out[44], s.samples.data(), dataBytes);
    return out;
}

int toMix(float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

} // namespace

SdlAudio::SdlAudio(World& world) : Audio(world) {
    world.setService<Audio>(this);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logDiagf("audio: no audio device (%s): the game runs muted", SDL_GetError());
        return;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        logDiagf("audio: cannot open the audio device (%s): the game runs muted", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    m_open = true;
    Mix_AllocateChannels(kChannels);
    // Music voices keep channels 0 and 1 so one-shots never steal them.
    Mix_ReserveChannels(kMusicChannels);
    applyListenerVolume(listenerVolume());
}

SdlAudio::~SdlAudio() {
    if (World* w = &world(); w->service<Audio>() == this) w->setService<Audio>(nullptr);
    if (m_pending.valid()) m_pending.wait();
    if (!m_open) return;
    Mix_HaltChannel(-1);
    for (auto& [id, c] : m_chunks) Mix_FreeChunk(static_cast<Mix_Chunk*>(c));
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void* SdlAudio::load(uint32_t id, const SoundData& pcm) {
    std::vector<uint8_t> wav = wavImage(pcm);
    SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), int(wav.size()));
    // Mix_LoadWAV_RW converts to the device format and copies the samples.
    Mix_Chunk* c = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!c) logDiagf("audio: cannot load sound '%s': %s", world().assets().name(id).c_str(), Mix_GetError());
    m_chunks[id] = c;
    return c;
}

void SdlAudio::collectPending() {
    if (!m_pending.valid()) return;
    Pcm pcm = m_pending.get();
    m_pendingIds.clear();
    preload(pcm);
}

void SdlAudio::preloadInBackground(const std::vector<std::pair<uint32_t, const SoundRecipe*>>& recipes) {
    if (!m_open) return;
    collectPending();
    std::vector<std::pair<uint32_t, const SoundRecipe*>> now, later;
    for (const auto& r : recipes) (r.second->duration > 2.0f ? later : now).push_back(r);
    preload(synthesizeAll(now));
    for (const auto& r : later) m_pendingIds.push_back(r.first);
    if (!later.empty()) m_pending = std::async(std::launch::async, [later] { return synthesizeAll(later); });
}

void* SdlAudio::chunk(SoundRef clip) {
    for (uint32_t id : m_pendingIds)
        if (id == clip.id) {
            collectPending();
            break;
        }
    auto it = m_chunks.find(clip.id);
    if (it != m_chunks.end()) return it->second;
    const SoundRecipe* r = soundRecipe(world().assets(), clip);
    if (!r) {
        m_chunks[clip.id] = nullptr;
        return nullptr;
    }
    return load(clip.id, synthesize(*r, 44100));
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

SdlAudio::Pcm SdlAudio::synthesizeAll(const std::vector<std::pair<uint32_t, const SoundRecipe*>>& recipes) {
    Pcm out;
    for (const auto& [id, r] : recipes) out.push_back({id, synthesize(*r, 44100)});
    return out;
}

void SdlAudio::preload(const Pcm& pcm) {
    if (!m_open) return;
    for (const auto& [id, data] : pcm)
        if (!m_chunks.count(id)) load(id, data);
}

void SdlAudio::playClipAtPoint(SoundRef clip, const glm::vec3&) {
    if (!m_open) return;
    auto* c = static_cast<Mix_Chunk*>(chunk(clip));
    if (!c) return;
    int ch = Mix_PlayChannel(-1, c, 0);
    if (ch >= 0) Mix_Volume(ch, MIX_MAX_VOLUME); // one-shots at full volume; the listener volume is the master
}

int SdlAudio::startMusic(SoundRef clip, bool loop, float volume) {
    if (!m_open) return 0;
    auto* c = static_cast<Mix_Chunk*>(chunk(clip));
    if (!c) return 0;
    int slot = 0;
    for (int i = 0; i < kMusicChannels; ++i)
        if (m_voices[i].id == 0 || !Mix_Playing(m_voices[i].channel)) {
            slot = i;
            break;
        }
    Voice& v = m_voices[slot];
    v.channel = slot;
    v.id = m_nextVoice++;
    Mix_Volume(v.channel, toMix(volume));
    if (Mix_PlayChannel(v.channel, c, loop ? -1 : 0) < 0) {
        v.id = 0;
        return 0;
    }
    return v.id;
}

void SdlAudio::stopMusic(int voice) {
    if (!m_open || voice <= 0) return;
    for (Voice& v : m_voices)
        if (v.id == voice) {
            Mix_HaltChannel(v.channel);
            v.id = 0;
        }
}

void SdlAudio::setMusicVolume(int voice, float volume) {
    if (!m_open) return;
    for (Voice& v : m_voices)
        if (v.id == voice) Mix_Volume(v.channel, toMix(volume));
}

bool SdlAudio::isMusicPlaying(int voice) const {
    if (!m_open || voice <= 0) return false;
    for (const Voice& v : m_voices)
        if (v.id == voice) return Mix_Playing(v.channel) != 0;
    return false;
}

void SdlAudio::applyListenerVolume(float volume) {
    if (!m_open) return;
    // Music voices are chunks on reserved channels, so the master volume reaches them too; the
    // music stream's own volume is set as well in case anything plays through it.
    Mix_MasterVolume(toMix(volume));
    Mix_VolumeMusic(toMix(volume));
}

} // namespace engine
