// Result panel lines and the per-level best distance.
#include "game/levels/LevelSummary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/core/World.h"
#include "engine/gui/UIText.h"
#include "engine/storage/SettingsStore.h"
#include "game/items/Item.h"
#include "game/levels/levellock.h"
#include "game/levels/mainmanu.h"
#include "game/levels/timer.h"
#include "game/run/GameAttribute.h"
#include "game/settings/PlayerSettings.h"

namespace game {

ENGINE_REGISTER_COMPONENT(LevelSummary);

namespace {

// Drops the fraction (412.8 gives 412) and saturates at the top, because casting a float outside
// the int32_t range is undefined.
int32_t wholeUnits(float v) {
    if (!(v > 0)) return 0; // negative, zero and NaN
    if (v >= float(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return int32_t(v);
}

void setLine(std::vector<engine::Ref<engine::UIText>>& lines, size_t i, const char* text) {
    if (i < lines.size())
        if (engine::UIText* t = lines[i].get()) t->text = text;
}

} // namespace

void LevelSummary::visit(engine::FieldVisitor& v) {
    engine::field(v, "kind", kind);
    engine::field(v, "lines", lines);
    engine::field(v, "clock", clock);
}

// Level 7 gives "best_distance_7". Stored records are found by this exact text, so changing it
// loses the bests already saved.
std::string LevelSummary::bestKey(int32_t level) { return "best_distance_" + std::to_string(level); }

int32_t LevelSummary::bestDistance(const engine::SettingsStore& store, int32_t level) {
    return std::max<int32_t>(0, store.getInt(bestKey(level), 0));
}

int32_t LevelSummary::recordDistance(engine::SettingsStore& store, int32_t level, float distance) {
    if (level < 1 || level > 40) return 0;
    const int32_t best = bestDistance(store, level);
    const int32_t now = wholeUnits(distance);
    if (now <= best) return best;
    // The larger of this run's and what the file holds, another game's record included.
    store.apply(engine::SettingsChanges().atLeast(bestKey(level), now));
    return now;
}

// Lets the next update fill the panel again, so each showing gets one fill and its figures then
// stay fixed.
void LevelSummary::onEnable() { m_filled = false; }

void LevelSummary::update() {
    if (m_filled) return;
    m_filled = true;
    fill();
}

void LevelSummary::fill() {
    const GameAttribute* run = GameAttribute::gameAttribute.get();
    const int32_t level = mainmanu::levelno;
    const int32_t distance = run ? wholeUnits(run->distance) : 0;
    const int32_t score = run ? wholeUnits(run->coin) : 0;
    const int32_t tries = std::max<int32_t>(0, Item::lifecount);
    engine::SettingsStore* store = world().service<engine::SettingsStore>();
    // Saves as well as reads: calling it records the run's distance. Without a store the run's own
    // distance stands in as the best.
    auto best = [&] { return store ? recordDistance(*store, level, run ? run->distance : 0.0f) : distance; };

    char a[96], b[96], c[96];
    size_t n = 0;
    switch (kind) {
    case Kind::complete: {
        const int32_t bestNow = best();
        const long long bank = store ? levellock::bankedCoins(*store) : 0;
        std::snprintf(a, sizeof a, "COIN SCORE %d", score);
        std::snprintf(b, sizeof b, "COINS BANKED %d   BANK %lld", Item::coin_count, bank);
        std::snprintf(c, sizeof c, "DISTANCE %d m   BEST %d m", distance, bestNow);
        n = 3;
        break;
    }
    case Kind::failed: {
        const int32_t bestNow = best();
        std::snprintf(a, sizeof a, "DISTANCE %d m   COINS %d", distance, score);
        std::snprintf(b, sizeof b, "BEST %d m", bestNow);
        n = 2;
        break;
    }
    case Kind::pause: {
        const timer* t = clock.get();
        const float left = t ? std::max(0.0f, t->timeremaining) : 0.0f;
        std::snprintf(a, sizeof a, "LEVEL %d", level);
        // Rounded up, so 0.2 s left still shows 1, and 0 appears only once the time is gone or
        // when no clock is set.
        std::snprintf(b, sizeof b, "TIME LEFT %d s", int(std::ceil(left)));
        std::snprintf(c, sizeof c, "TRIES LEFT %d", tries);
        n = 3;
        break;
    }
    case Kind::crashed: {
        // Called only to save the distance; this panel does not show the best.
        best();
        std::snprintf(a, sizeof a, "TRIES LEFT %d", tries);
        std::snprintf(b, sizeof b, "DISTANCE %d m   COINS %d", distance, score);
        n = 2;
        break;
    }
    }
    const char* texts[3] = {a, b, c};
    // Lines from n on are blanked. The i < n test also keeps the loop from using c when this kind
    // did not write it, and from reading past the three texts when lines is longer.
    for (size_t i = 0; i < lines.size(); ++i) setLine(lines, i, i < n ? texts[i] : "");
}

} // namespace game
