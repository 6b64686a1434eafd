// First-time obstacle hints.
#include "game/hud/FirstHints.h"

#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "engine/gui/Screen.h"
#include "engine/gui/UIText.h"
#include "engine/storage/SettingsStore.h"
#include "game/items/Item.h"
#include "game/items/ItemKinds.h"
#include "game/player/Controller.h"
#include "game/track/PatternSystem.h"

namespace game {

// Looks down the street about ten times a second for the closest obstacle ahead whose kind has not
// been explained yet, and puts up a short instruction for it. start loads one done flag per kind
// from the settings store. update then either counts down the hint that is up or scans, handing a
// find to show, which sets and stores the flag and starts the countdown. While m_left is above
// zero no scan runs, and once the three flags are set the item list is no longer walked.
ENGINE_REGISTER_COMPONENT(FirstHints);

namespace {
constexpr float kScanInterval = 0.1f; // seconds between looks down the street
} // namespace

void FirstHints::visit(engine::FieldVisitor& v) {
    engine::field(v, "text", text);
    engine::field(v, "viewDistance", viewDistance);
    engine::field(v, "showFor", showFor);
}

std::string_view FirstHints::key(Kind k) {
    switch (k) {
    case Barrier: return "hint_barrier";
    case Block: return "hint_block";
    case RollBar: return "hint_rollbar";
    default: return {};
    }
}

std::string_view FirstHints::line(Kind k) {
    switch (k) {
    case Barrier: return "LOW BARRIER AHEAD: JUMP (SWIPE UP)";
    case Block: return "TALL BLOCK AHEAD: CHANGE LANE (SWIPE LEFT OR RIGHT)";
    case RollBar: return "BAR AHEAD: ROLL UNDER IT (SWIPE DOWN)";
    default: return {};
    }
}

std::string_view FirstHints::uprightLine(Kind k) {
    switch (k) {
    case Barrier: return "LOW BARRIER AHEAD:\nJUMP (SWIPE UP)";
    case Block: return "TALL BLOCK AHEAD: CHANGE LANE\n(SWIPE LEFT OR RIGHT)";
    case RollBar: return "BAR AHEAD: ROLL UNDER IT\n(SWIPE DOWN)";
    default: return {};
    }
}

FirstHints::Kind FirstHints::kindOf(std::string_view name) {
    if (name.starts_with("Item_Barrier")) return Barrier;
    if (name.starts_with("Item_Block")) return Block;
    if (name.starts_with("Item_RollBar")) return RollBar;
    return kKinds;
}

FirstHints::Kind FirstHints::kindOf(const Item& item) {
    if (const PatternSystem* street = PatternSystem::instance.get()) {
        const auto& pools = street->item_Pref;
        // itemID counts from 1, so 1 reads pools[0]; zero, a negative id, one past the list or an
        // empty template falls through to the item's own name.
        if (item.itemID >= 1 && size_t(item.itemID) <= pools.size())
            if (const engine::Entity* templ = pools[size_t(item.itemID) - 1].get()) return kindOf(templ->name());
    }
    return kindOf(item.entity().name());
}

void FirstHints::start() {
    const engine::SettingsStore* store = world().service<engine::SettingsStore>();
    // With no settings store every flag starts false, so the hints show again.
    for (int k = 0; k < kKinds; ++k) m_done[size_t(k)] = store && store->getInt(key(Kind(k))) != 0;
    if (engine::UIText* t = text.get()) t->entity().setActive(false);
}

void FirstHints::show(Kind k) {
    // Set before the text is looked up: without a text the kind still counts as shown, and m_left
    // stays as it was, so scanning goes on.
    m_done[size_t(k)] = true;
    if (engine::SettingsStore* store = world().service<engine::SettingsStore>()) store->setInt(key(k), 1);
    m_shown = k;
    engine::UIText* t = text.get();
    if (!t) return;
    writeLine();
    t->entity().setActive(true);
    m_left = showFor;
}

void FirstHints::writeLine() {
    engine::UIText* t = text.get();
    if (!t || m_shown == kKinds) return;
    // Remembered so that update can tell when the screen's shape no longer matches the written
    // words.
    m_uprightText = engine::isUpright(engine::uiAreaOf(world()));
    t->text = m_uprightText ? uprightLine(m_shown) : line(m_shown);
}

void FirstHints::update() {
    const float dt = world().time().deltaTime;
    // A frozen level (paused, failed or complete, with its panel up) hides the line; it comes
    // back for the rest of its time when the level runs again.
    if (m_left > 0)
        if (engine::UIText* t = text.get()) {
            const bool running = world().time().timeScale > 0;
            if (t->entity().activeSelf() != running) t->entity().setActive(running);
        }
    if (m_left > 0) {
        // A phone turned while the hint is up gets the words broken for its new shape.
        if (engine::isUpright(engine::uiAreaOf(world())) != m_uprightText) writeLine();
        m_left -= dt;
        if (m_left <= 0)
            if (engine::UIText* t = text.get()) t->entity().setActive(false);
        return; // one hint at a time
    }
    if (m_done[Barrier] && m_done[Block] && m_done[RollBar]) return;
    m_sinceScan += dt;
    if (m_sinceScan < kScanInterval) return;
    // Starts again from zero, so one long frame causes a single scan, not several to catch up.
    m_sinceScan = 0;
    const Controller* runner = Controller::instace.get();
    if (!runner) return;
    const float z = runner->transform().position().z;
    // The nearest obstacle in view that still needs its hint.
    Kind nearest = kKinds;
    float nearestZ = 0;
    for (engine::Component* c : world().componentsOf(engine::componentTypeOf<Item>())) {
        if (!c || c->isDestroyed()) continue;
        const auto* item = static_cast<const Item*>(c);
        // The kind first: most items are coins, and this runs over all of them.
        if (!isObstacle(item->typeItem)) continue;
        if (!c->isRunning()) continue;
        const float iz = item->transform().position().z;
        // With the runner at z 100 and viewDistance 32, this keeps obstacles above 100 and up to
        // 132.
        if (iz <= z || iz > z + viewDistance) continue;
        const Kind k = kindOf(*item);
        // Kinds already explained drop out before distances are compared: with Barrier done, a
        // barrier at 110 does not hide a block at 125.
        if (k == kKinds || m_done[size_t(k)]) continue;
        // nearestZ means nothing until a first candidate is stored, hence the kKinds test; on
        // equal distance the earlier item stays.
        if (nearest == kKinds || iz < nearestZ) {
            nearest = k;
            nearestZ = iz;
        }
    }
    if (nearest != kKinds) show(nearest);
}

} // namespace game
