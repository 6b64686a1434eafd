// PCM samples of a synthesized clip, produced from a SoundRecipe by the content layer.
#pragma once
#include <cstdint>
#include <vector>

namespace engine {

/// Mono 16-bit PCM.
struct SoundData {
    int sampleRate = 44100;
    std::vector<int16_t> samples;
    bool loop = false;
};

} // namespace engine
