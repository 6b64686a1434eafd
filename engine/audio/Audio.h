// The audio service: one-shot clips at a world point, music voices and the global listener volume.
// Backends (the headless recorder, the window backend's own mixer on SDL's audio device) implement
// the voice operations; the listener volume and name lookup live here so every backend treats them
// alike.
#pragma once
#include <string>
#include <string_view>
#include <unordered_set>

#include <glm/glm.hpp>

#include "engine/audio/SoundRecipe.h"
#include "engine/core/Reflect.h"

namespace engine {

class Assets;
class World;

/// Recipe stored for a sound asset, or null when the reference is empty or not a sound.
const SoundRecipe* soundRecipe(const Assets& assets, SoundRef clip);

class Audio {
public:
    /// The service does not register itself; concrete backends do (see HeadlessAudio).
    explicit Audio(World& world) : m_world(world) {}
    virtual ~Audio() = default;
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    /// Plays a clip once at a world point at full volume (a temporary emitter; overlaps freely).
    virtual void playClipAtPoint(SoundRef clip, const glm::vec3& position) = 0;
    /// Same, finding the clip by its asset name; an unknown name is reported once and ignored.
    void playClipAtPoint(std::string_view name, const glm::vec3& position);

    /// Global listener volume 0..1 applied to every voice; survives scene loads.
    float listenerVolume() const { return m_listenerVolume; }
    /// Sets the listener volume (clamped to 0..1); takes effect at once.
    void setListenerVolume(float volume);
    /// Volume 0..1 of one-shot effects, under the listener volume; survives scene loads.
    float effectsVolume() const { return m_effectsVolume; }
    /// Sets the effects volume (clamped to 0..1); applies to one-shots started after the call.
    void setEffectsVolume(float volume);

    // Music voices, used by MusicSource. A voice id is > 0; 0 means none.
    /// Starts a clip on a new voice; returns its id (0 when it cannot play).
    virtual int startMusic(SoundRef clip, bool loop, float volume) = 0;
    /// Stops a voice; unknown ids are ignored.
    virtual void stopMusic(int voice) = 0;
    /// Changes a voice's own volume (the listener volume applies on top).
    virtual void setMusicVolume(int voice, float volume) = 0;
    /// True while the voice plays (a once clip ends after its length).
    virtual bool isMusicPlaying(int voice) const = 0;

    World& world() const { return m_world; }

protected:
    /// Backends push the new listener volume to their mixer here.
    virtual void applyListenerVolume(float volume) { (void)volume; }

private:
    World& m_world;
    float m_listenerVolume = 1.0f;
    std::unordered_set<std::string> m_reportedMissing; // unknown names already reported
    float m_effectsVolume = 1.0f;
};

} // namespace engine
