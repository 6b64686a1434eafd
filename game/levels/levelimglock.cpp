// Unlock display of the level-select panel, driven by "levels" as read once at the first frame.
#include "game/levels/levelimglock.h"

#include <algorithm>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "engine/gui/UIRect.h"
#include "engine/gui/UIRectUpright.h"
#include "engine/storage/SettingsStore.h"
#include "game/settings/PlayerSettings.h"

namespace game {

ENGINE_REGISTER_COMPONENT(levelimglock);

namespace {
const char* const kButtonNames[levelimglock::kLevelCount] = {
    "level1",  "level2",  "level3",  "level4",  "level5",  "level6",  "level7",  "level8",  "level9",  "level10",
    "level11", "level12", "level13", "level14", "level15", "level16", "level17", "level18", "level19", "level20",
    "level21", "level22", "level23", "level24", "level25", "level26", "level27", "level28", "level29", "level30",
    "level31", "level32", "level33", "level34", "level35", "level36", "level37", "level38", "level39", "level40"};

void moveTo(const engine::Ref<engine::Entity>& what, const engine::Ref<engine::Entity>& where) {
    if (!what || !where) return;
    what->transform().setPosition(where->transform().position());
    // Widgets are placed by their UIRect: take over the target's anchors and offset (the marker
    // and the hand are siblings of what they move to), keeping their own size and pivot.
    auto* mine = what->getComponent<engine::UIRect>();
    auto* theirs = where->getComponent<engine::UIRect>();
    if (mine && theirs) {
        mine->anchorMin = theirs->anchorMin;
        mine->anchorMax = theirs->anchorMax;
        mine->position = theirs->position;
    }
    // The same for the upright placement, where both have one.
    auto* mineUp = what->getComponent<engine::UIRectUpright>();
    auto* theirsUp = where->getComponent<engine::UIRectUpright>();
    if (mineUp && theirsUp) {
        mineUp->anchorMin = theirsUp->anchorMin;
        mineUp->anchorMax = theirsUp->anchorMax;
        mineUp->position = theirsUp->position;
    }
}
} // namespace

void levelimglock::visit(engine::FieldVisitor& v) {
    engine::field(v, "a", a);
    engine::field(v, "levels", levels);
    engine::field(v, "img", img);
    engine::field(v, "img1", img1);
    engine::field(v, "img2", img2);
    engine::field(v, "img3", img3);
    engine::field(v, "img4", img4);
    engine::field(v, "hand_img", hand_img);
    for (int i = 0; i < kLevelCount; ++i) engine::field(v, kButtonNames[i], levelButtons[size_t(i)]);
}

void levelimglock::start() {
    auto* store = world().service<engine::SettingsStore>();
    a = store ? store->getInt(PlayerSettings::kLevelsKey) : 0;
    if (store) m_storeGeneration = store->generation();
    world().log("No: " + std::to_string(a));
    unlock(a);
    onEnable();
}

void levelimglock::unlock(int32_t upTo) {
    // Bounded by the list, so any stored value (negative, huge) is safe.
    const int64_t last = std::min<int64_t>(int64_t(upTo) - 1, int64_t(levels.size()) - 1);
    for (int64_t i = 1; i <= last; ++i)
        if (levels[size_t(i)]) levels[size_t(i)]->setActive(false);
}

void levelimglock::onEnable() {
    if (a >= 10 && a <= 18)
        moveTo(img, img1);
    else if (a >= 19 && a <= 27)
        moveTo(img, img2);
    else if (a >= 28 && a <= 36)
        moveTo(img, img3);
    else if (a >= 37 && a <= 40)
        moveTo(img, img4);
}

void levelimglock::update() {
    if (auto* store = world().service<engine::SettingsStore>(); store && store->generation() != m_storeGeneration) {
        m_storeGeneration = store->generation();
        if (const int32_t now = store->getInt(PlayerSettings::kLevelsKey); now != a) {
            a = now;
            unlock(a);
            onEnable();
        }
    }
    if (a == 0)
        moveTo(hand_img, levelButtons[0]);
    else if (a >= 2 && a <= kLevelCount)
        moveTo(hand_img, levelButtons[size_t(a - 1)]);
}

} // namespace game
