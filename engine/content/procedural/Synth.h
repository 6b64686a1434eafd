// Sound synthesis: turns an authored SoundRecipe into 16-bit mono PCM.
#pragma once
#include "engine/audio/SoundData.h"
#include "engine/audio/SoundRecipe.h"

namespace engine {

/// Synthesizes a recipe at the given rate (44100 Hz by default). Every clip starts and ends at
/// silence (a "music" clip instead wraps around so its end joins its start without a click);
/// the loudest sample reaches the recipe's volume. Unknown kinds give a short blip.
SoundData synthesize(const SoundRecipe& recipe, int sampleRate = 44100);

} // namespace engine
