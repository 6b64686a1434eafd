// The runner's outfits: a table authored in content (the "Wardrobe" template), which of them the
// player has earned (from the stored coin total and levels completed: nothing is ever spent), and
// which one the player wears. The first outfit is the runner as its template is authored, worn
// from the start; every other one is earned at a milestone.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {
class Entity;
class SettingsStore;
} // namespace engine

namespace game {

/// Parts of the runner recoloured by an outfit.
struct OutfitLook {
    /// Paths from the runner's root, e.g. "Body/Torso/Chest".
    std::vector<std::string> parts;
    engine::Color color;

    void visit(engine::FieldVisitor& v);
};

/// A small extra part (a cap, a backpack, a scarf) added under one of the runner's parts.
struct OutfitExtra {
    std::string name;
    /// Path of the part it is worn on, from the runner's root; the clips move it with that part.
    std::string parent;
    engine::MeshRef mesh;
    engine::MaterialRef material;
    engine::Color color;
    /// Placement in the parent part's space (unscaled: the parent is a group, not a scaled box).
    glm::vec3 position{0.0f};
    glm::vec3 euler{0.0f};
    glm::vec3 scale{1.0f};

    void visit(engine::FieldVisitor& v);
};

struct Outfit {
    /// Shown in the wardrobe and in the announcement.
    std::string name;
    /// Banked coin total that earns it (0: no coin milestone).
    int32_t coins = 0;
    /// Levels completed that earn it (0: no level milestone).
    int32_t levels = 0;
    std::vector<OutfitLook> looks;
    std::vector<OutfitExtra> extras;

    void visit(engine::FieldVisitor& v);
};

/// What the player has banked and completed, read from the stored totals.
struct OutfitProgress {
    /// The banked coin total ("coins").
    int32_t coins = 0;
    /// Levels completed: one less than the highest unlocked level ("levels"), 0 on a fresh start.
    int32_t levels = 0;

    static OutfitProgress read(const engine::SettingsStore* store);
};

/// Most outfits a table may hold: the seen-marks are one bit each in a 32-bit value.
inline constexpr size_t kMaxOutfits = 31;

/// The outfit table, on the "Wardrobe" template. Append new outfits at the end: the worn outfit
/// and the seen-marks are stored by position.
class OutfitTable : public engine::Component {
public:
    std::vector<Outfit> outfits;

    void visit(engine::FieldVisitor& v) override;

    /// True when the outfit's milestones are reached (the first outfit always is).
    static bool earned(const Outfit& outfit, const OutfitProgress& progress);
    /// One bit per earned outfit, bit i for outfits[i].
    uint32_t earnedMask(const OutfitProgress& progress) const;
    /// The stored choice when it names an earned outfit; otherwise 0, the first outfit (an older
    /// file without the key, a reset, or a choice whose milestone is no longer reached).
    int32_t worn(const engine::SettingsStore* store) const;
    /// Earned outfits the wardrobe has not shown yet.
    uint32_t unseenMask(const engine::SettingsStore* store) const;
};

/// The milestone and the player's progress towards it: "1,240 / 4,000 coins", "7 / 10 levels".
std::string milestoneProgress(const Outfit& outfit, const OutfitProgress& progress);
/// A count with thousands separators: 25000 -> "25,000".
std::string groupedNumber(int64_t value);

/// Dresses a runner (a copy of the runner template, or of its body under a root of its own) in
/// an outfit: recolours the named parts and adds the extras. Paths that name no part are skipped.
void dressRunner(engine::Entity& runner, const Outfit& outfit);

} // namespace game
