// The game's statics (the singletons components publish and the level counters), all in one
// place: a fresh process starts with these values, and the game sets them as scenes start.
#pragma once

namespace game {

/// Puts every static of the game back to the value a fresh process starts with. For tests, which
/// run many worlds in one process: a fixture calls it before and after its world, so no test sees
/// another's objects. A new static of the game is added here.
void resetStatics();

} // namespace game
