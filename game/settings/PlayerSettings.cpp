// Reading the player's settings from the store and applying the audio ones.
#include "game/settings/PlayerSettings.h"

#include <algorithm>

#include "engine/audio/Audio.h"
#include "engine/core/World.h"
#include "engine/storage/SettingsStore.h"

namespace game {

// Builds a fresh settings snapshot from the store on every call and caches nothing, so a change
// shows up at the next read. applyAudio uses such a snapshot to hand the effects volume to the
// audio service as 0..1.
PlayerSettings PlayerSettings::read(const engine::SettingsStore* store) {
    PlayerSettings s;
    if (!store) return s;
    // A stored 140 reads as 100 and -5 as 0.
    s.musicVolume = std::clamp(store->getInt(kMusicVolumeKey, 100), 0, 100);
    s.effectsVolume = std::clamp(store->getInt(kEffectsVolumeKey, 100), 0, 100);
    s.reducedMotion = store->getInt(kReducedMotionKey, 0) != 0;
    s.highContrast = store->getInt(kHighContrastKey, 0) != 0;
    return s;
}

PlayerSettings PlayerSettings::read(engine::World& world) { return read(world.service<engine::SettingsStore>()); }

void PlayerSettings::applyAudio(engine::World& world) {
    if (auto* audio = world.service<engine::Audio>())
        audio->setEffectsVolume(float(read(world).effectsVolume) / 100.0f);
}

} // namespace game
