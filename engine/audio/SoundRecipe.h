// Parameters of a procedurally synthesized sound, as authored in an asset file. This is the data
// stored for AssetKind::Sound; synthesis into PCM happens in the content layer when a backend
// needs samples.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

/// Authored description of one sound clip.
struct SoundRecipe {
    /// Generator: "blip", "noise", "arpeggio", "chirp", "click", "swish", "music".
    std::string kind = "blip";
    /// Tones in Hz: one pitch, a start/end pair (chirp, swish) or a note sequence (arpeggio, music).
    std::vector<float> frequencies;
    /// Length of the clip in seconds (one pass of a looping clip).
    float duration = 0.2f;
    /// Peak amplitude 0..1.
    float volume = 0.8f;
    /// Notes per second for the note-sequence kinds.
    float rate = 8.0f;
    /// Whether the clip is meant to loop (music); a music source may still override it.
    bool loop = false;
    /// Seed of the noise generator (noise, swish, music percussion).
    uint32_t seed = 1;
};

} // namespace engine
