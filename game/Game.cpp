// The game's side of the app seam.
#include "game/Game.h"

#include "engine/content/ContentLoader.h"
#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "game/levels/gameplay.h"
#include "game/levels/mainmanu.h"
#include "game/track/PatternSystem.h"

namespace game {

namespace {

// Authored pattern tables are checked when a scene loads: a violation stops the load with one line.
void checkTrackContent(engine::World&, const std::vector<engine::Entity*>& roots, const std::string& file) {
    for (engine::Entity* r : roots)
        if (auto* ps = r->getComponentInChildren<PatternSystem>(true)) {
            std::string e;
            if (!PatternSystem::validatePatterns(*ps, e))
                throw engine::ContentError(file + ": error: " + r->name() + "/components/PatternSystem" + e);
        }
}

class LaneRunner final : public Game {
public:
    int32_t levelCount() const override { return gameplay::kLevelCount; }

    // The chosen level travels in the menu's static, as the level buttons set it.
    void chooseLevel(int32_t level) override { mainmanu::levelno = level; }

    void pauseRunningLevel(engine::World& world) override {
        // Every way the level freezes (its pause, the fail sequence, the completed countdown)
        // stops time: a frozen level is not paused again.
        if (world.time().timeScale == 0) return;
        static const engine::Operation* pause = engine::componentTypeOf<gameplay>().findOperation("pause");
        engine::callOnRunning(world, engine::componentTypeOf<gameplay>(), *pause);
    }

    void addSceneChecks(engine::ContentLoader& loader) const override { loader.addSceneCheck(&checkTrackContent); }
};

} // namespace

std::unique_ptr<Game> createGame() { return std::make_unique<LaneRunner>(); }

} // namespace game
