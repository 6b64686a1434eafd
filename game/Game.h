// What the app needs of the game, behind one small interface: the app names no game component or
// field by string. The app creates it once at start-up and keeps it for the run.
#pragma once
#include <cstdint>
#include <memory>

namespace engine {
class ContentLoader;
class World;
} // namespace engine

namespace game {

class Game {
public:
    virtual ~Game() = default;
    /// Levels of the level mode (1..levelCount store progress).
    virtual int32_t levelCount() const = 0;
    /// The level a run starts with, as the level select's buttons choose it.
    virtual void chooseLevel(int32_t level) = 0;
    /// Pauses a running level the way its pause button does (focus loss, background, links).
    /// A level that is already frozen (paused, failed, complete) or no level at all is left alone.
    virtual void pauseRunningLevel(engine::World& world) = 0;
    /// Adds the game's checks of authored data to a loader (run on every scene it stages).
    virtual void addSceneChecks(engine::ContentLoader& loader) const = 0;
};

/// The game.
std::unique_ptr<Game> createGame();

} // namespace game
