// The outfit table, the milestones read from the stored totals, and dressing a runner.
#include "game/wardrobe/Outfits.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/storage/SettingsStore.h"
#include "game/levels/gameplay.h"
#include "game/settings/PlayerSettings.h"

namespace game {

// Turns the stored coin and level totals into the set of earned outfits, and puts an outfit's
// colours and extra parts on a runner. OutfitProgress::read brings the totals into range, earned
// compares one outfit with them, and the masks and the worn choice are built from those two.
// Nothing here writes to the store, so the results follow whatever it holds at the time of the
// call. dressRunner knows nothing of progress and applies whichever outfit it is given, earned or
// not.
ENGINE_REGISTER_COMPONENT(OutfitTable);

void OutfitLook::visit(engine::FieldVisitor& v) {
    engine::field(v, "parts", parts);
    engine::field(v, "color", color);
}

void OutfitExtra::visit(engine::FieldVisitor& v) {
    engine::field(v, "name", name);
    engine::field(v, "parent", parent);
    engine::field(v, "mesh", mesh);
    engine::field(v, "material", material);
    engine::field(v, "color", color);
    engine::field(v, "position", position);
    engine::field(v, "euler", euler);
    engine::field(v, "scale", scale);
}

void Outfit::visit(engine::FieldVisitor& v) {
    engine::field(v, "name", name);
    engine::field(v, "coins", coins, 0, 1 << 30);
    engine::field(v, "levels", levels, 0, gameplay::kLevelCount);
    engine::field(v, "looks", looks);
    engine::field(v, "extras", extras);
}

void OutfitTable::visit(engine::FieldVisitor& v) { engine::field(v, "outfits", outfits, kMaxOutfits); }

// A null store reads as no progress. A stored level of 8 gives 7 completed levels; a stored 0
// gives -1, which the clamp lifts to 0.
OutfitProgress OutfitProgress::read(const engine::SettingsStore* store) {
    OutfitProgress p;
    if (!store) return p;
    p.coins = std::max<int32_t>(0, store->getInt(PlayerSettings::kCoinsKey));
    // "levels" is the highest level open: completing level L raises it to L + 1.
    p.levels = std::clamp<int32_t>(store->getInt(PlayerSettings::kLevelsKey) - 1, 0, gameplay::kLevelCount);
    return p;
}

// Both milestones must be reached, and one of 0 always passes because read never returns a
// negative total. The outfit's position is unknown here, so earnedMask lets index 0 through
// itself.
bool OutfitTable::earned(const Outfit& outfit, const OutfitProgress& progress) {
    return progress.coins >= outfit.coins && progress.levels >= outfit.levels;
}

uint32_t OutfitTable::earnedMask(const OutfitProgress& progress) const {
    uint32_t mask = 0;
    // Stopping at kMaxOutfits makes bit 30 the highest one set, so the shift stays in range and
    // the mask still fits a non-negative int32_t when stored.
    for (size_t i = 0; i < outfits.size() && i < kMaxOutfits; ++i)
        if (i == 0 || earned(outfits[i], progress)) mask |= 1u << i;
    return mask;
}

// A choice that no longer counts is answered with 0 but left in the store, so it applies again
// once its milestone is reached.
int32_t OutfitTable::worn(const engine::SettingsStore* store) const {
    if (!store) return 0;
    const int32_t chosen = store->getInt(PlayerSettings::kOutfitKey, 0);
    if (chosen <= 0 || size_t(chosen) >= outfits.size()) return 0;
    return earned(outfits[size_t(chosen)], OutfitProgress::read(store)) ? chosen : 0;
}

// With outfits 0, 1 and 3 earned (binary 1011) and outfit 1 seen (0010), only bit 3 (1000) is
// left.
uint32_t OutfitTable::unseenMask(const engine::SettingsStore* store) const {
    const uint32_t seen = store ? uint32_t(store->getInt(PlayerSettings::kOutfitsSeenKey, 0)) : 0;
    // The first outfit is worn from the start: it is never news.
    return earnedMask(OutfitProgress::read(store)) & ~seen & ~1u;
}

std::string groupedNumber(int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come divide by three: 1240 gets one before the
        // 2. The test on i keeps 100 from becoming ",100".
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return value < 0 ? "-" + out : out;
}

// Each count is capped at its goal, so 5,000 coins towards 4,000 read "4,000 / 4,000 coins". An
// outfit with both milestones lists both; one with neither gives an empty text.
std::string milestoneProgress(const Outfit& outfit, const OutfitProgress& progress) {
    std::string text;
    if (outfit.coins > 0)
        text = groupedNumber(std::min(progress.coins, outfit.coins)) + " / " + groupedNumber(outfit.coins) + " coins";
    if (outfit.levels > 0) {
        if (!text.empty()) text += ", ";
        text += std::to_string(std::min(progress.levels, outfit.levels)) + " / " + std::to_string(outfit.levels) +
                " levels";
    }
    return text;
}

// Looks are applied in order, so a part named twice keeps the last colour. Nothing from an earlier
// outfit is taken off and extras would pile up, so pass a freshly made copy.
void dressRunner(engine::Entity& runner, const Outfit& outfit) {
    for (const OutfitLook& look : outfit.looks)
        for (const std::string& path : look.parts)
            if (engine::Entity* part = runner.findChild(path))
                if (auto* r = part->getComponent<engine::MeshRenderer>()) r->color = look.color;
    for (const OutfitExtra& extra : outfit.extras) {
        // An empty parent path hangs the extra on the runner's root; a path that finds nothing
        // drops only that extra.
        engine::Entity* parent = extra.parent.empty() ? &runner : runner.findChild(extra.parent);
        if (!parent) continue;
        engine::Entity* e = runner.world().createEntity(extra.name, parent);
        e->transform().setLocalPosition(extra.position);
        e->transform().setLocalEulerAngles(extra.euler);
        e->transform().setLocalScale(extra.scale);
        auto* r = e->addComponent<engine::MeshRenderer>();
        r->mesh = extra.mesh;
        r->material = extra.material;
        r->color = extra.color;
    }
}

} // namespace game
