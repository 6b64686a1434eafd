// Fills a result panel's lines when it is shown: level complete (coin score, coins banked, bank
// total, distance, best), level failed (distance, coins, best), pause (level, time left, tries
// left) and the game-over summary after a fatal hit (tries left, distance, coins). The best
// distance of each level is kept in the settings store under its own key.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class SettingsStore;
class UIText;
} // namespace engine

namespace game {

class timer;

class LevelSummary : public engine::Component {
public:
    enum class Kind : int32_t { complete = 0, failed = 1, pause = 2, crashed = 3 };

    Kind kind = Kind::complete;
    /// The panel's text lines, filled top to bottom; lines beyond what the kind says are cleared.
    std::vector<engine::Ref<engine::UIText>> lines;
    /// The level clock (time left on the pause panel).
    engine::Ref<timer> clock;

    void onEnable() override;
    void update() override;
    void visit(engine::FieldVisitor& v) override;

    /// Settings key of a level's best distance.
    static std::string bestKey(int32_t level);
    /// Best distance of a level in whole units; 0 when none is stored (an older settings file).
    static int32_t bestDistance(const engine::SettingsStore& store, int32_t level);
    /// Stores distance (truncated to whole units) as the level's best when it beats the stored
    /// one; returns the best after the call. Levels outside 1..40 store nothing.
    static int32_t recordDistance(engine::SettingsStore& store, int32_t level, float distance);

    /// Writes the lines now (the panel is filled on its first update after being shown, once the
    /// coins of a completed level have been banked by the panel's other components).
    void fill();

private:
    bool m_filled = false;
};

ENGINE_ENUM_NAMES(LevelSummary::Kind, "complete", "failed", "pause", "crashed")

} // namespace game
