// Recording audio backend for headless runs and tests.
#include "engine/backend/headless/HeadlessAudio.h"

#include "engine/core/Assets.h"

namespace engine {

HeadlessAudio::HeadlessAudio(World& world) : Audio(world) {
    world.setService<Audio>(this);
    world.addSystem(this);
}

HeadlessAudio::~HeadlessAudio() {
    // Another backend may have taken over the service since construction, so the slot is cleared
    // only while it still points here.
    if (world().service<Audio>() == this) world().setService<Audio>(nullptr);
    world().removeSystem(this);
}

void HeadlessAudio::playClipAtPoint(SoundRef clip, const glm::vec3& position) {
    const Assets& assets = world().assets();
    if (!assets.valid(clip.id) || assets.kind(clip.id) != AssetKind::Sound) return;
    const std::string& name = assets.name(clip.id);
    ++m_oneShots;
    m_lastClip.assign(name);
    m_lastPosition = position;
    // A snapshot taken at the start: listener 0.5 and effects 0.5 record 0.25, and later volume
    // changes leave it alone.
    m_lastVolume = listenerVolume() * effectsVolume();
    world().events().emit("sound ", name);
}

int HeadlessAudio::startMusic(SoundRef clip, bool loop, float volume) {
    const SoundRecipe* recipe = soundRecipe(world().assets(), clip);
    if (!recipe) return 0;
    // Reuse a finished slot so repeated plays do not grow the list.
    Voice* v = nullptr;
    for (Voice& slot : m_voices)
        if (!slot.playing) {
            v = &slot;
            break;
        }
    // Growing the vector can move every Voice, so pointers into it are used only within a call;
    // callers hold ids.
    if (!v) v = &m_voices.emplace_back();
    // A reused slot still gets a new id, so an id left over from its earlier clip matches nothing
    // and cannot stop or change the new one.
    v->id = m_nextVoice++;
    v->clip = clip;
    v->loop = loop;
    v->volume = volume;
    v->remaining = recipe->duration;
    v->playing = true;
    return v->id;
}

void HeadlessAudio::stopMusic(int id) {
    for (Voice& v : m_voices)
        if (v.id == id) v.playing = false;
}

void HeadlessAudio::setMusicVolume(int id, float volume) {
    for (Voice& v : m_voices)
        if (v.id == id && v.playing) v.volume = volume;
}

const HeadlessAudio::Voice* HeadlessAudio::voice(int id) const {
    // A finished slot keeps its id until it is reused, so the id alone does not prove that the
    // voice is playing.
    for (const Voice& v : m_voices)
        if (v.id == id && v.playing) return &v;
    return nullptr;
}

bool HeadlessAudio::isMusicPlaying(int id) const { return voice(id) != nullptr; }

int HeadlessAudio::playingVoices() const {
    int n = 0;
    for (const Voice& v : m_voices) n += v.playing ? 1 : 0;
    return n;
}

float HeadlessAudio::effectiveMusicVolume(int id) const {
    const Voice* v = voice(id);
    return v ? v->volume * listenerVolume() : 0.0f;
}

void HeadlessAudio::phase(Phase p) {
    if (p != Phase::FrameBegin) return;
    // Audio runs in real time, whatever the time scale.
    double dt = world().time().unscaledDeltaTime;
    for (Voice& v : m_voices) {
        // Looping voices never age; they end only through stopMusic.
        if (!v.playing || v.loop) continue;
        // A 0.5 second clip with frames of 0.25 seconds reaches 0 and ends at the second
        // FrameBegin after it started.
        v.remaining -= dt;
        if (v.remaining <= 0) v.playing = false;
    }
}

} // namespace engine
