// The wardrobe panel: cards from the outfit table and the stored totals, the pick stored at once,
// and the runner's body cloned into the menu's scene where the panel's stage frame shows it.
#include "game/wardrobe/WardrobePanel.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "engine/gui/Screen.h"
#include "engine/gui/UIImage.h"
#include "engine/gui/UIRect.h"
#include "engine/gui/UIText.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/storage/SettingsStore.h"
#include "game/settings/PlayerSettings.h"
#include "game/wardrobe/Outfits.h"

namespace game {

// Runs the wardrobe from opening to closing: it fills the cards, stores the player's pick and
// keeps a dressed model of the runner in front of the menu camera. Opening records the new outfits
// as seen, swaps the panels, then calls showCards and showRunner; a pick stores the choice first
// and calls the same two. Both read the store afresh, so a choice must be written before they run.
// The model is a scene entity of its own, held in m_model, which lateUpdate turns and places again
// each frame until closewardrobe destroys it.
ENGINE_REGISTER_COMPONENT(WardrobePanel);

namespace {
// Accepts null and does nothing when the entity is already in the wanted state, so lateUpdate can
// call it every frame.
void setActive(engine::Entity* e, bool active) {
    if (e && e->activeSelf() != active) e->setActive(active);
}

// A missing card, child or text component is passed over, so a card may leave out a line. An
// unchanged text is not assigned again.
void setText(engine::Entity* card, const char* child, const std::string& text) {
    engine::Entity* e = card ? card->findChild(child) : nullptr;
    if (auto* t = e ? e->getComponent<engine::UIText>() : nullptr; t && t->text != text) t->text = text;
}

void setText(const engine::Ref<engine::UIText>& t, const std::string& text) {
    if (t && t->text != text) t->text = text;
}

void setImageColor(engine::Entity* card, const char* child, const engine::Color& c) {
    engine::Entity* e = card ? card->findChild(child) : nullptr;
    // Alpha is forced to 1, so a see-through outfit colour still gives a solid swatch.
    if (auto* i = e ? e->getComponent<engine::UIImage>() : nullptr) i->color = engine::Color{c.r, c.g, c.b, 1};
}

// Height of the runner from its soles to the top of its cap, world units.
constexpr float kRunnerHeight = 1.88f;
// Widest the runner gets as it turns (arms, a backpack), world units.
constexpr float kRunnerWidth = 0.8f;
// Distance of the shown runner from the menu camera, world units.
constexpr float kStageDistance = 5.0f;
} // namespace

void WardrobePanel::visit(engine::FieldVisitor& v) {
    engine::field(v, "main_panel", main_panel);
    engine::field(v, "panel", panel);
    engine::field(v, "wardrobe", wardrobe);
    engine::field(v, "runner", runner);
    engine::field(v, "cards", cards, kMaxCards);
    engine::field(v, "worn_texture", worn_texture);
    engine::field(v, "earned_texture", earned_texture);
    engine::field(v, "locked_texture", locked_texture);
    engine::field(v, "stage", stage);
    engine::field(v, "shown_name", shown_name);
    engine::field(v, "shown_note", shown_note);
    engine::field(v, "hide", hide);
    engine::field(v, "new_mark", new_mark);
    engine::field(v, "turnSpeed", turnSpeed);
}

// There is one pick operation for each of the kMaxCards cards. Raising that limit also needs more
// lines here and more LR_WARDROBE_PICK entries in the header.
void WardrobePanel::declareOperations(engine::OperationList& l) {
    l.add<&WardrobePanel::openwardrobe>("openwardrobe");
    l.add<&WardrobePanel::closewardrobe>("closewardrobe");
    l.add<&WardrobePanel::pick0>("pick0");
    l.add<&WardrobePanel::pick1>("pick1");
    l.add<&WardrobePanel::pick2>("pick2");
    l.add<&WardrobePanel::pick3>("pick3");
    l.add<&WardrobePanel::pick4>("pick4");
    l.add<&WardrobePanel::pick5>("pick5");
    l.add<&WardrobePanel::pick6>("pick6");
    l.add<&WardrobePanel::pick7>("pick7");
    l.add<&WardrobePanel::pick8>("pick8");
    l.add<&WardrobePanel::pick9>("pick9");
    l.add<&WardrobePanel::pick10>("pick10");
    l.add<&WardrobePanel::pick11>("pick11");
}

// Null when the reference is empty or its entity has no table; callers check before use.
const OutfitTable* WardrobePanel::table() const {
    const engine::Entity* w = wardrobe.get();
    return w ? w->getComponent<OutfitTable>() : nullptr;
}

void WardrobePanel::start() {
    const OutfitTable* t = table();
    setActive(new_mark.get(), t && t->unseenMask(world().service<engine::SettingsStore>()) != 0);
}

void WardrobePanel::openwardrobe() {
    const OutfitTable* t = table();
    if (!t) return;
    auto* store = world().service<engine::SettingsStore>();
    // This visit shows every earned outfit, so from the next one on none of them is new.
    m_new = t->unseenMask(store);
    // The new bits are added to the old ones: seen 0010 with new 1000 stores 1010. m_new keeps the
    // new bits for this visit, because after this write the store no longer tells which outfits
    // were new.
    if (store && m_new != 0)
        store->setInt(PlayerSettings::kOutfitsSeenKey,
                      int32_t(uint32_t(store->getInt(PlayerSettings::kOutfitsSeenKey, 0)) | m_new));
    // Read only on opening, so a change of the setting takes effect the next time the wardrobe
    // opens.
    m_still = PlayerSettings::read(store).reducedMotion;
    setActive(new_mark.get(), false);
    setActive(main_panel.get(), false);
    for (const auto& h : hide) setActive(h.get(), false);
    setActive(panel.get(), true);
    showCards();
    showRunner(t->worn(store));
}

// The model is not a child of the panel, so hiding the panel would leave it standing in the scene;
// it has to be destroyed here. Every entry of hide is switched on, whatever its state was before
// opening.
void WardrobePanel::closewardrobe() {
    if (engine::Entity* m = m_model.get()) world().destroy(m);
    m_model = nullptr;
    m_shown = -1;
    setActive(panel.get(), false);
    for (const auto& h : hide) setActive(h.get(), true);
    setActive(main_panel.get(), true);
}

// Ignored for an index past the table and while the panel is not on screen, so a stray call cannot
// put a model into the closed menu. A locked outfit skips the store but is still shown.
void WardrobePanel::pick(size_t i) {
    const OutfitTable* t = table();
    if (!t || i >= t->outfits.size() || !panel || !panel->activeInHierarchy()) return;
    auto* store = world().service<engine::SettingsStore>();
    if (store && OutfitTable::earned(t->outfits[i], OutfitProgress::read(store)) &&
        store->getInt(PlayerSettings::kOutfitKey, 0) != int32_t(i))
        store->setInt(PlayerSettings::kOutfitKey, int32_t(i));
    // Must follow the write above, since showCards takes the worn outfit from the store to move
    // the WORN label.
    showCards();
    showRunner(int32_t(i));
}

void WardrobePanel::showCards() {
    const OutfitTable* t = table();
    if (!t) return;
    const auto* store = world().service<engine::SettingsStore>();
    const OutfitProgress progress = OutfitProgress::read(store);
    const int32_t worn = t->worn(store);
    const engine::Entity* body = runner ? runner->findChild("Body") : nullptr;
    // A card's two swatches: the outfit's colour for the chest and the legs, else the template's.
    auto colourOf = [&](const Outfit& o, const char* path) {
        // The first look that names the path decides the colour.
        for (const OutfitLook& look : o.looks)
            if (std::find(look.parts.begin(), look.parts.end(), path) != look.parts.end()) return look.color;
        // The search starts at the body, so the leading "Body/" (5 characters) is cut:
        // "Body/Torso/Chest" becomes "Torso/Chest". Paths passed in must begin with it.
        const engine::Entity* part = body ? body->findChild(std::string_view(path).substr(5)) : nullptr;
        const auto* r = part ? part->getComponent<engine::MeshRenderer>() : nullptr;
        return r ? r->color : engine::Color{};
    };
    for (size_t i = 0; i < cards.size(); ++i) {
        engine::Entity* card = cards[i].get();
        if (!card) continue;
        // Cards beyond the table's end are hidden and left unfilled.
        setActive(card, i < t->outfits.size());
        if (i >= t->outfits.size()) continue;
        const Outfit& o = t->outfits[i];
        const bool earned = i == 0 || OutfitTable::earned(o, progress);
        setText(card, "Name", o.name);
        if (earned) {
            setText(card, "Status", int32_t(i) == worn ? "WORN" : "WEAR");
            setText(card, "Goal", "");
        } else {
            // One goal is shown at a time, coins first. For 4,000 coins and 10 levels, a player
            // with 1,240 coins and 7 levels sees "1,240 / 4,000" coins; once the coins are there,
            // "7 / 10" levels. If coins are not what is missing, levels must be, as the outfit is
            // not earned.
            const bool coins = o.coins > 0 && progress.coins < o.coins;
            setText(card, "Status",
                    coins ? groupedNumber(progress.coins) + " / " + groupedNumber(o.coins)
                          : std::to_string(progress.levels) + " / " + std::to_string(o.levels));
            setText(card, "Goal", coins ? "coins" : "levels");
        }
        // The shift binds tighter than the &, so this tests bit i of m_new.
        setActive(card->findChild("New"), earned && (m_new >> i & 1u));
        setActive(card->findChild("Lock"), !earned);
        setImageColor(card, "Top", colourOf(o, "Body/Torso/Chest"));
        setImageColor(card, "Bottom", colourOf(o, "Body/LegL/Mesh"));
        if (auto* img = card->getComponent<engine::UIImage>())
            img->texture = int32_t(i) == worn ? worn_texture : earned ? earned_texture : locked_texture;
    }
}

// The previous model goes first, so at most one stands in the scene. Without a table, a body or a
// valid index, the stage stays empty.
void WardrobePanel::showRunner(int32_t outfit) {
    const OutfitTable* t = table();
    if (engine::Entity* m = m_model.get()) world().destroy(m);
    m_model = nullptr;
    m_shown = outfit;
    const engine::Entity* body = runner ? runner->findChild("Body") : nullptr;
    if (!t || outfit < 0 || size_t(outfit) >= t->outfits.size() || !body) return;
    const Outfit& o = t->outfits[size_t(outfit)];
    // The body alone: the runner's controller, mover and zones have no place in the menu.
    engine::Entity* root = world().createEntity("WardrobeRunner");
    // Under a plain root the outfit's "Body/..." paths resolve as they do on the whole runner, and
    // placeRunner can move, scale and turn that root without disturbing the body's own local pose.
    world().clone(*body, body->transform().localPosition(), body->transform().localRotation(), root);
    dressRunner(*root, o);
    m_model = root;
    placeRunner();

    const auto* store = world().service<engine::SettingsStore>();
    const bool earned = outfit == 0 || OutfitTable::earned(o, OutfitProgress::read(store));
    setText(shown_name, o.name);
    setText(shown_note, earned ? "" : milestoneProgress(o, OutfitProgress::read(store)));
}

// Stands the runner where the stage frame is on screen, as tall as most of the frame.
void WardrobePanel::placeRunner() {
    engine::Entity* model = m_model.get();
    if (!model) return;
    engine::Entity* camEntity = world().findWithTag("MainCamera");
    const auto* cam = camEntity ? camEntity->getComponent<engine::Camera>() : nullptr;
    const engine::Rect r = stage ? stage->screenRect() : engine::Rect{};
    const engine::Screen screen = engine::screenOf(world());
    // The sizes are divisors or scale factors below, so they must be positive.
    if (!cam || r.width <= 0 || r.height <= 0 || screen.width <= 0 || screen.height <= 0) {
        // Not laid out yet (the frame it opens): out of sight until the next frame.
        model->transform().setPosition({0, -1000, 0});
        return;
    }
    const float w = float(screen.width), h = float(screen.height);
    // The field of view is taken as the vertical angle; the aspect ratio widens it for the
    // horizontal direction.
    const float tanHalf = std::tan(glm::radians(cam->fieldOfView * 0.5f));
    const float aspect = w / h;
    // Maps the frame's centre to -1..1 across the screen: a centre at three quarters of the width
    // gives 2 * 0.75 - 1 = 0.5.
    const glm::vec2 ndc{2 * (r.x + r.width * 0.5f) / w - 1, 2 * (r.y + r.height * 0.5f) / h - 1};
    const engine::Transform& ct = camEntity->transform();
    const glm::vec3 centre =
        ct.position() + ct.rotation() * (glm::vec3(ndc.x * tanHalf * aspect, ndc.y * tanHalf, 1) * kStageDistance);
    // At the stage distance the camera sees 2 * kStageDistance * tanHalf units of height, about
    // 5.77 at 60 degrees; the frame gets its share of that, so half the screen's height is about
    // 2.89 units.
    const float tall = r.height / h * 2 * kStageDistance * tanHalf;
    const float wide = r.width / w * 2 * kStageDistance * tanHalf * aspect;
    // The smaller scale wins, so the runner fits both ways. A frame 2 units tall and 1 wide allows
    // about 0.79 by height and 1.125 by width, giving 0.79.
    const float scale = std::min(0.74f * tall / kRunnerHeight, 0.9f * wide / kRunnerWidth);
    model->transform().setLocalScale(glm::vec3(scale));
    // The model's origin is at its soles, so it is lowered by half its scaled height to bring its
    // middle to the frame's centre.
    model->transform().setPosition(centre - glm::vec3(0, 0.5f * kRunnerHeight * scale, 0));
    model->transform().setRotation(glm::angleAxis(glm::radians(m_yaw), glm::vec3(0, 1, 0)));
}

void WardrobePanel::lateUpdate() {
    // The menu's mark follows the store: a reset of progress in the settings takes it away.
    if (new_mark && main_panel && main_panel->activeInHierarchy())
        if (const OutfitTable* t = table())
            setActive(new_mark.get(), t->unseenMask(world().service<engine::SettingsStore>()) != 0);
    if (!m_model) return;
    // Unscaled time keeps the runner turning even if game time is slowed or stopped, and fmod
    // keeps the angle from growing without end.
    if (!m_still) m_yaw = std::fmod(m_yaw + turnSpeed * world().time().unscaledDeltaTime, 360.0f);
    // Repeated even with turning off, since the frame may get its size only after opening, and may
    // move when the window changes.
    placeRunner();
}

} // namespace game
