// Music source: starts and stops a voice of the Audio service.
#include "engine/audio/MusicSource.h"

#include <algorithm>

#include "engine/audio/Audio.h"
#include "engine/core/World.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(MusicSource);

void MusicSource::play() {
    Audio* audio = world().service<Audio>();
    if (!audio) return;
    // The old voice has to be stopped before m_voice is overwritten: its id is kept nowhere else,
    // so a looping voice could no longer be stopped from here.
    if (m_voice) audio->stopMusic(m_voice);
    m_voice = audio->startMusic(clip, loop, std::clamp(volume, 0.0f, 1.0f));
}

void MusicSource::stop() {
    if (!m_voice) return;
    if (Audio* audio = world().service<Audio>()) audio->stopMusic(m_voice);
    // Cleared even without a service, so the second stop, when onDestroy follows onDisable,
    // returns at once.
    m_voice = 0;
}

bool MusicSource::isPlaying() const {
    if (!m_voice) return false;
    Audio* audio = world().service<Audio>();
    return audio && audio->isMusicPlaying(m_voice);
}

void MusicSource::setVolume(float v) {
    // The field keeps the value as given; clamping happens only on the way to the backend, here
    // and in play.
    volume = v;
    if (!m_voice) return;
    if (Audio* audio = world().service<Audio>()) audio->setMusicVolume(m_voice, std::clamp(v, 0.0f, 1.0f));
}

void MusicSource::onEnable() {
    if (playOnAwake) play();
}

void MusicSource::onDisable() { stop(); }

void MusicSource::onDestroy() { stop(); }

} // namespace engine
