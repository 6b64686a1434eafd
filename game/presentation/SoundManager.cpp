// Sound effects by name and the background music start.
#include "game/presentation/SoundManager.h"

#include "engine/audio/Audio.h"
#include "engine/audio/MusicSource.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/settings/PlayerSettings.h"
#include "game/track/PatternSystem.h"

namespace game {

// Plays named one-shot effects at the main camera and holds the background music back until the
// track has loaded. start publishes the instance, applies the stored volumes and launches the
// music routine. PlayingSound resolves a name through FindSound and hands the clip to the audio
// service. The music routine checks PatternSystem once a frame and ends after its single play
// call.
void SoundManager::SoundGroup::visit(engine::FieldVisitor& v) {
    engine::field(v, "audioClip", audioClip);
    engine::field(v, "soundName", soundName);
}

void SoundManager::visit(engine::FieldVisitor& v) {
    engine::field(v, "bgmSound", bgmSound);
    engine::field(v, "sound_List", sound_List);
}

void SoundManager::visitStatics(engine::FieldVisitor& v) { engine::field(v, "instance", instance); }

void SoundManager::declareOperations(engine::OperationList& l) { l.add<&SoundManager::ManageBGM>("ManageBGM"); }

void SoundManager::start() {
    instance = this;
    // The player's volumes scale the music's own (scene) volume and every effect.
    PlayerSettings::applyAudio(world());
    // The scene's volume is the base: 0.8 with a stored music volume of 50 passes 0.4.
    if (bgmSound) bgmSound->setVolume(bgmSound->volume * float(PlayerSettings::read(world()).musicVolume) / 100.0f);
    startRoutine("StartBGM", StartBGM());
}

int32_t SoundManager::FindSound(std::string_view _soundName) const {
    for (size_t i = 0; i < sound_List.size(); ++i)
        if (sound_List[i].soundName == _soundName) return int32_t(i);
    // An empty list gives 0, which is out of range as well, so callers compare with the size
    // before indexing.
    return int32_t(sound_List.size());
}

void SoundManager::PlayingSound(std::string_view _soundName) {
    const int32_t index = FindSound(_soundName);
    if (index < 0 || size_t(index) >= sound_List.size()) {
        // The lookup gives the list's count for a missing name: there is no entry to play.
        if (!m_reportedMissing) {
            engine::logDiagf("SoundManager: no sound named \"%.*s\" in sound_List", int(_soundName.size()),
                             _soundName.data());
            // One flag covers all names: after the first miss, later misses are silent, even for a
            // different name.
            m_reportedMissing = true;
        }
        return;
    }
    engine::Audio* audio = world().service<engine::Audio>();
    if (!audio) return;
    glm::vec3 at{0.0f, 0.0f, 0.0f};
    // Without a tagged camera the clip plays at the world origin.
    if (const engine::Entity* cam = world().findWithTag("MainCamera")) at = cam->transform().position();
    audio->playClipAtPoint(sound_List[size_t(index)].audioClip, at);
}

engine::Routine SoundManager::StartBGM() {
    co_await engine::seconds(0.5);
    for (;;) {
        // Looked up on every pass, so a track that appears after the wait began is still found.
        const PatternSystem* track = PatternSystem::instance.get();
        if (track && track->loadingComplete) {
            world().log("play");
            if (bgmSound) bgmSound->play();
            co_return;
        }
        co_await engine::nextFrame();
    }
}

// Goes through the same delay and loading check as the first start.
void SoundManager::ManageBGM() { startRoutine("StartBGM", StartBGM()); }

ENGINE_REGISTER_COMPONENT(SoundManager);

} // namespace game
