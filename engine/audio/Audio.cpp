// Listener volume and clip lookup shared by every audio backend.
#include "engine/audio/Audio.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

const SoundRecipe* soundRecipe(const Assets& assets, SoundRef clip) {
    if (!assets.valid(clip.id) || assets.kind(clip.id) != AssetKind::Sound) return nullptr;
    return assets.data<SoundRecipe>(clip.id);
}

void Audio::playClipAtPoint(std::string_view name, const glm::vec3& position) {
    uint32_t id = m_world.assets().find(AssetKind::Sound, name);
    // An id of 0 is the not-found answer, so it must not reach the backend as a clip.
    if (id == 0) {
        // The insert succeeds only the first time a name is seen, so a call repeated every frame
        // logs one line per name.
        if (m_reportedMissing.emplace(name).second)
            logDiagf("audio: no sound named '%.*s'", int(name.size()), name.data());
        return;
    }
    SoundRef ref;
    ref.id = id;
    playClipAtPoint(ref, position);
}

void Audio::setListenerVolume(float volume) {
    // std::clamp would pass NaN straight through, so it is caught first; infinity also ends up at
    // 0 here, not at 1.
    if (!std::isfinite(volume)) volume = 0;
    volume = std::clamp(volume, 0.0f, 1.0f);
    m_listenerVolume = volume;
    applyListenerVolume(volume);
}

void Audio::setEffectsVolume(float volume) {
    if (!std::isfinite(volume)) volume = 0;
    m_effectsVolume = std::clamp(volume, 0.0f, 1.0f);
}

} // namespace engine
