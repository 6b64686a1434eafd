// Comparing the earned outfits before and after the complete panel's bank.
#include "game/wardrobe/OutfitNews.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "engine/gui/UIText.h"
#include "engine/storage/SettingsStore.h"
#include "game/wardrobe/Outfits.h"

namespace game {

// Enabling the component records which outfits the stored progress has earned, and the next update
// reads the store again and announces the difference. New progress must therefore be stored
// between those two moments; a later change goes unnoticed until the component is enabled again.
ENGINE_REGISTER_COMPONENT(OutfitNews);

namespace {
const OutfitTable* tableOf(const engine::Ref<engine::Entity>& w) {
    const engine::Entity* e = w.get();
    return e ? e->getComponent<OutfitTable>() : nullptr;
}
} // namespace

void OutfitNews::visit(engine::FieldVisitor& v) {
    engine::field(v, "wardrobe", wardrobe);
    engine::field(v, "banner", banner);
    engine::field(v, "box", box);
}

void OutfitNews::onEnable() {
    const OutfitTable* t = tableOf(wardrobe);
    m_before = t ? t->earnedMask(OutfitProgress::read(world().service<engine::SettingsStore>())) : 0;
    m_pending = t != nullptr;
}

std::string OutfitNews::announcement(uint32_t mask) const {
    const OutfitTable* t = tableOf(wardrobe);
    if (!t || mask == 0) return "";
    std::string names;
    // Bit i stands for table entry i, so a mask of 5 joins the names of entries 0 and 2 with a
    // plus sign.
    for (size_t i = 0; i < t->outfits.size() && i < kMaxOutfits; ++i)
        if (mask >> i & 1u) names += (names.empty() ? "" : " + ") + t->outfits[i].name;
    return "NEW OUTFIT UNLOCKED: " + names;
}

void OutfitNews::update() {
    if (!m_pending) return;
    m_pending = false;
    const OutfitTable* t = tableOf(wardrobe);
    const uint32_t now = t->earnedMask(OutfitProgress::read(world().service<engine::SettingsStore>()));
    // Keeps only bits gained since enabling: before 3 and now 7 leaves 4.
    const uint32_t news = now & ~m_before;
    if (news == 0) return;
    const std::string text = announcement(news);
    world().log(text);
    if (!banner || !box) return;
    // The banner is cloned once under box; later announcements only replace its text.
    if (!m_shown) m_shown = world().clone(*banner, banner->transform().localPosition(), glm::quat(1, 0, 0, 0), box.get());
    if (auto* line = m_shown ? m_shown->getComponent<engine::UIText>() : nullptr) line->text = text;
}

} // namespace game
