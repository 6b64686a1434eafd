// A music (or looping ambience) source on an entity, played through the Audio service.
#pragma once
#include "engine/core/Component.h"

namespace engine {

class MusicSource : public Component {
public:
    MusicSource() = default;
    /// A copy (clone) gets the settings but not the playing voice.
    MusicSource(const MusicSource& o)
        : Component(o), clip(o.clip), loop(o.loop), volume(o.volume), playOnAwake(o.playOnAwake) {}

    /// Clip to play.
    SoundRef clip;
    /// Repeat the clip until stopped.
    bool loop = true;
    /// Own volume 0..1; the listener volume applies on top.
    float volume = 1.0f;
    /// Start playing whenever the component becomes enabled.
    bool playOnAwake = false;

    void visit(FieldVisitor& v) override {
        field(v, "clip", clip);
        field(v, "loop", loop);
        field(v, "volume", volume);
        field(v, "playOnAwake", playOnAwake);
    }

    /// Starts the clip from its beginning (restarts it when already playing).
    void play();
    /// Stops playback.
    void stop();
    /// True while the clip plays.
    bool isPlaying() const;
    /// Sets the volume field and applies it to a playing voice.
    void setVolume(float v);

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    int m_voice = 0;
};

} // namespace engine
