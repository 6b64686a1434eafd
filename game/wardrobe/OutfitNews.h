// On the level-complete panel: announces an outfit the bank of this completion has just earned
// ("NEW OUTFIT UNLOCKED: TRAIL", also written to the log). It must come before the panel's levellock, so that its onEnable
// reads the totals before they are banked; the banked ones are read a frame later. Totals only
// grow, so each outfit is announced once (until a reset of progress locks it again).
#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace game {

class OutfitNews : public engine::Component {
public:
    /// The "Wardrobe" template with the outfit table.
    engine::Ref<engine::Entity> wardrobe;
    /// The announcement line (a template), copied under `box` only when there is news.
    engine::Ref<engine::Entity> banner;
    engine::Ref<engine::Entity> box;

    void visit(engine::FieldVisitor& v) override;
    void onEnable() override;
    void update() override;

    /// The text for the outfits in the mask ("" when none).
    std::string announcement(uint32_t mask) const;

private:
    uint32_t m_before = 0;
    bool m_pending = false;
    engine::Ref<engine::Entity> m_shown;
};

} // namespace game
