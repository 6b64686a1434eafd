// On the level-select panel: hides the locks of unlocked levels, moves the band marker and keeps
// the pointing hand on the highest unlocked level's button.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace game {

class levelimglock : public engine::Component {
public:
    static constexpr int32_t kLevelCount = 40;

    /// "levels" as read at the first frame: the highest unlocked level, 0 when never written.
    int32_t a = 0;
    /// Lock objects; element i is the lock of level i + 1 (element 0 is never hidden).
    std::vector<engine::Ref<engine::Entity>> levels;
    /// Band marker, moved to one of the anchors below.
    engine::Ref<engine::Entity> img;
    engine::Ref<engine::Entity> img1; // levels 10 to 18
    engine::Ref<engine::Entity> img2; // levels 19 to 27
    engine::Ref<engine::Entity> img3; // levels 28 to 36
    engine::Ref<engine::Entity> img4; // levels 37 to 40
    engine::Ref<engine::Entity> hand_img;
    /// Level buttons 1..40 (element 0 is `level1`); only their positions are used.
    std::array<engine::Ref<engine::Entity>, kLevelCount> levelButtons;

    void start() override;
    void onEnable() override;
    void update() override;
    void visit(engine::FieldVisitor& v) override;

    /// Hides the locks of levels 2 to a.
    void unlock(int32_t a);

private:
    // The store's generation when "levels" was read: another tab's unlock is shown once it arrives.
    uint32_t m_storeGeneration = 0;
};

} // namespace game
