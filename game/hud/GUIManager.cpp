// The in-run HUD. Every frame re-lays out each screen element for the current screen, refreshes
// the numbers from the run state and the power-up timers, and runs the buttons. Texts are written
// from fixed buffers, so a steady frame allocates nothing.
#include "game/hud/GUIManager.h"

#include "engine/gui/Screen.h"

#include "engine/gui/GuiSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/World.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/ScreenText.h"
#include "engine/gui/ScreenTexture.h"
#include "engine/input/Input.h"
#include "game/hud/CalOnGUI.h"
#include "game/hud/GUI_Calculate.h"
#include "game/hud/HudText.h"
#include "game/items/ItemKinds.h"
#include "game/levels/timer.h"
#include "game/player/Controller.h"
#include "game/presentation/SoundManager.h"
#include "game/run/GameAttribute.h"
#include "game/track/PatternSystem.h"

namespace game {

namespace {

// Truncation toward zero that saturates instead of overflowing on huge or broken values.
int32_t truncToInt(float v) {
    if (std::isnan(v)) return 0;
    const double t = std::trunc(double(v));
    if (t >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (t <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(t);
}

// Inside a screen rectangle (pixels, y up): left and bottom edges included, right and top not.
bool inside(const engine::Rect& r, glm::vec2 p) {
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

void setText(engine::ScreenText& text, std::string_view s) {
    // assign reuses the string's capacity: no allocation once it has grown to fit.
    text.text.assign(s.data(), s.size());
}

// Writes a whole number (trunc or round already applied) with its suffix into a text, unless the
// text already shows exactly that: the same number and suffix as last written, and the text
// unchanged since (anything else may have written it).
void setWhole(engine::ScreenText& text, GUIManager::ShownNumber& last, double whole, std::string_view suffix,
              std::string_view (*format)(HudText::Buffer&, float, std::string_view), float value) {
    uint64_t bits;
    std::memcpy(&bits, &whole, sizeof bits);
    if (bits == last.wholeBits && suffix.data() == last.suffix.data() && suffix.size() == last.suffix.size() &&
        text.text.size() == last.length && std::memcmp(text.text.data(), last.written, last.length) == 0)
        return;
    HudText::Buffer buf;
    const std::string_view s = format(buf, value, suffix);
    setText(text, s);
    static_assert(sizeof(last.written) >= HudText::kBufferSize);
    last.wholeBits = bits;
    last.suffix = suffix;
    last.length = uint8_t(s.size());
    std::memcpy(last.written, s.data(), s.size());
}

void setShown(engine::Component* c, bool shown) {
    if (c) c->setEnabled(shown);
}

} // namespace

void GUIManager::RectGroup::visit(engine::FieldVisitor& v) {
    engine::field(v, "name", name);
    engine::field(v, "x", x);
    engine::field(v, "y", y);
    engine::field(v, "sizeX", sizeX);
    engine::field(v, "sizeY", sizeY);
}

void GUIManager::GroupGUITexture::visit(engine::FieldVisitor& v) {
    engine::field(v, "name", name);
    engine::field(v, "itemType", itemType);
    engine::field(v, "guiTexture", guiTexture);
    engine::field(v, "guiText", guiText);
    engine::field(v, "colorText", colorText);
    engine::field(v, "x", x);
    engine::field(v, "y", y);
    engine::field(v, "sizeX", sizeX);
    engine::field(v, "sizeY", sizeY);
}

void GUIManager::GroupGUIScore::visit(engine::FieldVisitor& v) {
    engine::field(v, "name", name);
    engine::field(v, "guiTexture", guiTexture);
    engine::field(v, "x", x);
    engine::field(v, "y", y);
    engine::field(v, "sizeX", sizeX);
    engine::field(v, "sizeY", sizeY);
}

void GUIManager::GroupGUIButton::visit(engine::FieldVisitor& v) {
    engine::field(v, "name", name);
    engine::field(v, "buttonType", buttonType);
    engine::field(v, "guiTexture", guiTexture);
    engine::field(v, "buttonNormal", buttonNormal);
    engine::field(v, "buttonActive", buttonActive);
    engine::field(v, "x", x);
    engine::field(v, "y", y);
    engine::field(v, "sizeX", sizeX);
    engine::field(v, "sizeY", sizeY);
}

void GUIManager::visit(engine::FieldVisitor& v) {
    engine::field(v, "isPreview", isPreview);
    engine::field(v, "guiText", guiText);
    engine::field(v, "positionSet", positionSet);
    engine::field(v, "itemStateSet", itemStateSet);
    engine::field(v, "menuButtonSet", menuButtonSet);
    engine::field(v, "scoreSet", scoreSet);
    engine::field(v, "createGUI", createGUI);
    engine::field(v, "t", t);
    engine::field(v, "start1", start1);
    engine::field(v, "crashPanel", crashPanel);
}

void GUIManager::visitStatics(engine::FieldVisitor& v) { engine::field(v, "instance", instance); }

void GUIManager::declareOperations(engine::OperationList& l) {
    l.add<&GUIManager::Reset>("Reset");
    l.add<&GUIManager::ree>("ree");
}

void GUIManager::start() {
    world().setTimeScale(1);
    calOnGUI = std::make_shared<CalOnGUI>();
    instance = this;
}

void GUIManager::update() {
    if (world().isPlaying())
        updatePlaying();
    else
        updatePreview();
}

void GUIManager::updatePlaying() {
    // Sized before any number shows, so a run's first power-up allocates nothing.
    if (m_shownScores.size() != guiText.size()) m_shownScores.resize(guiText.size());
    if (m_shownBadges.size() != itemStateSet.size()) m_shownBadges.resize(itemStateSet.size());
    const PatternSystem* track = PatternSystem::instance.get();
    if (!track || !track->loadingComplete) {
        for (auto& text : guiText)
            if (text) text->text.clear();
        return;
    }

    const GameAttribute* run = GameAttribute::gameAttribute.get();
    for (size_t i = 0; i < guiText.size(); ++i) {
        engine::ScreenText* text = guiText[i].get();
        if (!text || i >= positionSet.size()) continue;
        const RectGroup& p = positionSet[i];
        text->setEnabled(true);
        const engine::Rect r = GUI_Calculate::RectWithScrren_WidthAndHeight_Sizeheight({p.x, p.y}, {p.sizeX, p.sizeY});
        text->pixelOffset = {r.x, r.y};
        text->fontSize = GUI_Calculate::FontSize(truncToInt(p.sizeX));
        if (!run) continue;
        if (p.name == "Distance")
            setWhole(*text, m_shownScores[i], std::trunc(double(run->distance)), " m", HudText::Truncated,
                     run->distance);
        else if (p.name == "Coin")
            setWhole(*text, m_shownScores[i], std::trunc(double(run->coin)), {}, HudText::Truncated, run->coin);
    }

    for (size_t i = 0; i < scoreSet.size(); ++i) {
        setShown(scoreSet[i].guiTexture.get(), true);
        ShowGUIScore(int32_t(i));
    }

    // The frame after loading the runner is cloned only in the routine phase, and its handle is
    // empty until it starts: leave the indicators as they are until then.
    // The running power-ups take the authored slots in list order, so when one ends the badges
    // below it move up and no gap is left.
    if (const Controller* player = Controller::instace.get()) {
        size_t slot = 0;
        for (size_t i = 0; i < itemStateSet.size(); ++i) {
            GroupGUITexture& g = itemStateSet[i];
            float Controller::*timer = itemKind(g.itemType).timer;
            if (!timer) continue; // not a power-up
            const float time = player->*timer;
            const bool shown = time > 0;
            setShown(g.guiTexture.get(), shown);
            setShown(g.guiText.get(), shown);
            if (shown) ShowGUI(int32_t(i), time, int32_t(slot++));
        }
    }

    // Indexed loop: an action (a restart) may run the HUD's Reset while the list is walked.
    for (size_t i = 0; i < menuButtonSet.size(); ++i) {
        ShowGUIButton(int32_t(i));
        CheckTypeButtonActive(int32_t(i));
        engine::ScreenTexture* tex = menuButtonSet[i].guiTexture.get();
        const engine::Input* input = world().service<engine::Input>();
        if (!tex || !input) continue;
        // The gamepad focus stops on the HUD's buttons too, and south presses them.
        tex->padButton = true;
        engine::GuiSystem* ui = world().service<engine::GuiSystem>();
        if (ui && ui->padPressed(*tex)) {
            CheckTypeButtonAction(int32_t(i));
            continue;
        }
        // A panel of the retained UI over the button (the pause panel opened after a death)
        // takes the tap: the button under it must not act on the same release. Asked only when
        // the pointer is over the button (the question changes nothing).
        const glm::vec2 at = input->pointerPosition();
        if (inside(tex->screenRect(), at) && !(ui && ui->uiTakesTapAt(at))) {
            if (input->pointerDown()) tex->texture = menuButtonSet[i].buttonActive;
            if (input->pointerUp()) {
                tex->texture = menuButtonSet[i].buttonNormal;
                CheckTypeButtonAction(int32_t(i));
            }
        } else {
            tex->texture = menuButtonSet[i].buttonNormal;
        }
    }
}

void GUIManager::updatePreview() {
    if (!calOnGUI && !createGUI) {
        calOnGUI = std::make_shared<CalOnGUI>();
        createGUI = true;
    }
    for (size_t i = 0; i < itemStateSet.size(); ++i) {
        GroupGUITexture& g = itemStateSet[i];
        setShown(g.guiTexture.get(), isPreview);
        setShown(g.guiText.get(), isPreview);
        if (isPreview && isPowerUp(g.itemType)) ShowGUI(int32_t(i), 1);
    }
    for (size_t i = 0; i < menuButtonSet.size(); ++i) {
        setShown(menuButtonSet[i].guiTexture.get(), isPreview);
        if (isPreview) ShowGUIButton(int32_t(i));
    }
    for (size_t i = 0; i < scoreSet.size(); ++i) {
        setShown(scoreSet[i].guiTexture.get(), isPreview);
        if (isPreview) ShowGUIScore(int32_t(i));
    }
}

void GUIManager::ShowGUI(int32_t i, float time) { ShowGUI(i, time, i); }

void GUIManager::ShowGUI(int32_t i, float time, int32_t slot) {
    if (i < 0 || size_t(i) >= itemStateSet.size() || !calOnGUI) return;
    GroupGUITexture& g = itemStateSet[size_t(i)];
    const GroupGUITexture& at = slot >= 0 && size_t(slot) < itemStateSet.size() ? itemStateSet[size_t(slot)] : g;
    engine::ScreenTexture* icon = g.guiTexture.get();
    if (icon) icon->pixelInset = calOnGUI->SetGUI(at.x, at.y, g.sizeX, g.sizeY);
    engine::ScreenText* text = g.guiText.get();
    if (!text) return;
    text->color = g.colorText;
    const engine::Rect r = calOnGUI->SetGUI(at.x, at.y, g.sizeX);
    // A badge: the seconds beside the icon, not over it, in a size that follows the icon's, so
    // both stay readable from small windows to large phone screens. A text without an icon
    // takes its own square's place.
    const engine::Rect q = icon ? icon->pixelInset : r;
    text->alignment = engine::TextAnchor::MiddleLeft;
    text->fontSize = std::max(14, int32_t(std::lround(q.height * 0.42f)));
    text->pixelOffset = {q.x + q.width + q.width * 0.12f, q.y + q.height * 0.5f};
    if (m_shownBadges.size() != itemStateSet.size()) m_shownBadges.resize(itemStateSet.size());
    setWhole(*text, m_shownBadges[size_t(i)], std::round(double(time)), "s", HudText::Rounded, time);
}

void GUIManager::ShowGUIScore(int32_t i) {
    if (i < 0 || size_t(i) >= scoreSet.size() || !calOnGUI) return;
    const GroupGUIScore& s = scoreSet[size_t(i)];
    if (engine::ScreenTexture* tex = s.guiTexture.get()) tex->pixelInset = calOnGUI->SetGUI(s.x, s.y, s.sizeX, s.sizeY);
}

void GUIManager::ShowGUIButton(int32_t i) {
    if (i < 0 || size_t(i) >= menuButtonSet.size() || !calOnGUI) return;
    const GroupGUIButton& b = menuButtonSet[size_t(i)];
    engine::ScreenTexture* tex = b.guiTexture.get();
    if (!tex) return;
    engine::Rect r = calOnGUI->SetGUI(b.x, b.y, b.sizeX, b.sizeY);
    // Upright, the summary's buttons sit either side of the runner, each in the middle of its
    // half of the width.
    const engine::Rect area = engine::uiAreaOf(world());
    if (engine::isUpright(area)) r.x = (b.x < 1024.0f ? 0.25f : 0.75f) * area.width - r.width * 0.5f;
    tex->pixelInset = r;
}

void GUIManager::CheckTypeButtonActive(int32_t i) {
    if (i < 0 || size_t(i) >= menuButtonSet.size()) return;
    const GameAttribute* run = GameAttribute::gameAttribute.get();
    if (!run) return;
    const GroupGUIButton& b = menuButtonSet[size_t(i)];
    engine::ScreenTexture* tex = b.guiTexture.get();
    switch (b.buttonType) {
    case ButtonType::pause: setShown(tex, !run->pause); break;
    case ButtonType::resume:
    case ButtonType::exit:
    case ButtonType::restart: setShown(tex, run->pause); break;
    case ButtonType::sumRestart:
        // Alive: the level clock runs. Dead: the summary shows and the clock stops.
        if (run->life > 0) {
            setShown(tex, false);
            if (timer* clock = t.get()) clock->setEnabled(true);
        } else {
            setShown(tex, true);
            if (tex)
                if (auto* ui = world().service<engine::GuiSystem>()) ui->preferFocus(*tex);
            if (timer* clock = t.get()) clock->setEnabled(false);
            if (engine::Entity* e = start1.get()) e->setActive(false);
        }
        break;
    case ButtonType::sumExit:
        setShown(tex, run->life <= 0);
        if (engine::Entity* e = crashPanel.get(); e && e->activeSelf() != (run->life <= 0))
            e->setActive(run->life <= 0);
        break;
    }
}

void GUIManager::CheckTypeButtonAction(int32_t i) {
    if (i < 0 || size_t(i) >= menuButtonSet.size()) return;
    const GroupGUIButton& b = menuButtonSet[size_t(i)];
    const engine::ScreenTexture* tex = b.guiTexture.get();
    if (!tex || !tex->enabled()) return;
    GameAttribute* run = GameAttribute::gameAttribute.get();
    if (SoundManager* sound = SoundManager::instance.get()) sound->PlayingSound("Click");
    switch (b.buttonType) {
    case ButtonType::pause:
        if (run && run->life > 0) run->Pause(true);
        break;
    case ButtonType::resume:
        if (run) run->Pause(false);
        break;
    case ButtonType::exit:
    case ButtonType::sumExit: world().loadScene("mainmanu"); break;
    case ButtonType::restart:
    case ButtonType::sumRestart:
        if (run) run->Reset();
        break;
    }
}

void GUIManager::Reset() {
    for (auto& b : menuButtonSet) setShown(b.guiTexture.get(), false);
    for (auto& g : itemStateSet) {
        setShown(g.guiTexture.get(), false);
        setShown(g.guiText.get(), false);
    }
}

void GUIManager::ree() {
    if (GameAttribute* run = GameAttribute::gameAttribute.get()) run->Reset();
}

ENGINE_REGISTER_COMPONENT(GUIManager);

} // namespace game
