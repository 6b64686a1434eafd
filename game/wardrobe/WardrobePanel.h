// The menu's wardrobe: a card for each outfit (worn, earned, or locked with its milestone and the
// player's progress towards it), a NEW mark on outfits earned since the wardrobe last showed them,
// and the runner itself in the menu's scene, dressed in the outfit picked, turning slowly unless
// the player chose reduced motion. Picking an earned outfit wears it at once; a locked one is only
// shown.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class UIRect;
class UIText;
} // namespace engine

namespace game {

class OutfitTable;

class WardrobePanel : public engine::Component {
public:
    /// Most cards the panel drives (one per outfit, in the table's order).
    static constexpr size_t kMaxCards = 12;

    /// The menu's main panel, hidden while the wardrobe is open.
    engine::Ref<engine::Entity> main_panel;
    /// The wardrobe panel itself.
    engine::Ref<engine::Entity> panel;
    /// The "Wardrobe" template (outfit table) and the runner template whose "Body" is shown.
    engine::Ref<engine::Entity> wardrobe;
    engine::Ref<engine::Entity> runner;
    /// One card per outfit; each has the children "Name", "Status", "Goal", "New", "Lock", "Top"
    /// and "Bottom" (the outfit's colours).
    std::vector<engine::Ref<engine::Entity>> cards;
    /// Card images: worn, earned, locked.
    engine::TextureRef worn_texture;
    engine::TextureRef earned_texture;
    engine::TextureRef locked_texture;
    /// Where on screen the runner stands (an empty frame of the panel).
    engine::Ref<engine::UIRect> stage;
    /// The shown outfit's name, and a line on what it takes when it is locked.
    engine::Ref<engine::UIText> shown_name;
    engine::Ref<engine::UIText> shown_note;
    /// Scene objects hidden while the wardrobe is open (the backdrop's coin in front of the stage).
    std::vector<engine::Ref<engine::Entity>> hide;
    /// Shown on the menu's wardrobe button while an earned outfit is unseen.
    engine::Ref<engine::Entity> new_mark;
    /// Turn of the shown runner, degrees per second.
    float turnSpeed = 30;

    void visit(engine::FieldVisitor& v) override;
    static void declareOperations(engine::OperationList& l);

    void start() override;
    void lateUpdate() override;

    void openwardrobe();
    void closewardrobe();
    /// Picks card i: wears it when earned, shows it either way.
    void pick(size_t i);

    /// The outfit shown on the stage (-1 while closed).
    int32_t shownOutfit() const { return m_shown; }

private:
    const OutfitTable* table() const;
    void showCards();
    void showRunner(int32_t outfit);
    void placeRunner();

#define LR_WARDROBE_PICK(N) \
    void pick##N() { pick(N); }
    LR_WARDROBE_PICK(0)
    LR_WARDROBE_PICK(1)
    LR_WARDROBE_PICK(2)
    LR_WARDROBE_PICK(3)
    LR_WARDROBE_PICK(4)
    LR_WARDROBE_PICK(5)
    LR_WARDROBE_PICK(6)
    LR_WARDROBE_PICK(7)
    LR_WARDROBE_PICK(8)
    LR_WARDROBE_PICK(9)
    LR_WARDROBE_PICK(10)
    LR_WARDROBE_PICK(11)
#undef LR_WARDROBE_PICK

    int32_t m_shown = -1;
    /// Earned outfits that were unseen when the wardrobe opened: marked NEW for this visit.
    uint32_t m_new = 0;
    engine::Ref<engine::Entity> m_model;
    float m_yaw = 200;
    bool m_still = false;
};

} // namespace game
