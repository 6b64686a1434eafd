// The menu: panel switches, sound, coin total, links, quit and the forty level buttons.
#include "game/levels/mainmanu.h"

#include "engine/audio/Audio.h"
#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "engine/gui/UIButton.h"
#include "engine/gui/UIText.h"
#include "engine/services/Platform.h"
#include "engine/storage/SettingsStore.h"
#include "game/ads/AdmobController.h"
#include "game/levels/levellock.h"
#include "game/settings/PlayerSettings.h"

namespace game {

ENGINE_REGISTER_COMPONENT(mainmanu);

namespace {
// Does nothing when the world has no audio service, so callers need no check of their own.
void setVolume(engine::World& world, float volume) {
    if (auto* audio = world.service<engine::Audio>()) audio->setListenerVolume(volume);
}

// An unset panel or button reference is skipped, so a scene may leave some of them out.
void setActive(const engine::Ref<engine::Entity>& e, bool active) {
    if (e) e->setActive(active);
}

// Where apps are not quit (a browser tab), every button that opens the quit panel is hidden.
void hideQuitWithoutPlatformQuit(engine::World& world) {
    auto* platform = world.service<engine::Platform>();
    // With no platform service the quit buttons stay as they are; they are hidden only when a
    // platform is present and reports that it has no quit.
    if (!platform || platform->hasQuit()) return;
    std::vector<engine::UIButton*> buttons;
    world.findComponents(buttons);
    // A button is recognised by the operation its click is bound to, not by its own name. The two
    // strings compared here must stay equal to the component name and to the "maintoexit" entry in
    // declareOperations, or the button stays visible.
    for (engine::UIButton* b : buttons)
        for (const engine::UIBinding& on : b->onClick)
            if (on.component == "mainmanu" && on.operation == "maintoexit") b->entity().setActive(false);
}

void openLink(engine::World& world, const std::string& link) {
    // The platform opens only well-formed http(s) links and never through a shell.
    if (auto* platform = world.service<engine::Platform>()) platform->openURL(link);
}
} // namespace

void mainmanu::visit(engine::FieldVisitor& v) {
    engine::field(v, "main_panel", main_panel);
    engine::field(v, "exit_panel", exit_panel);
    engine::field(v, "levels_panel", levels_panel);
    engine::field(v, "loading_panel", loading_panel);
    engine::field(v, "soundonbtn", soundonbtn);
    engine::field(v, "soundoffbtn", soundoffbtn);
    engine::field(v, "txt", txt);
    engine::field(v, "rateUsLink", rateUsLink);
    engine::field(v, "privacyPolicyLink", privacyPolicyLink);
}

void mainmanu::visitStatics(engine::FieldVisitor& v) {
    engine::field(v, "forsound", forsound);
    engine::field(v, "levelno", levelno);
}

// Click bindings refer to handlers by these strings, so renaming one here also means changing
// whatever is bound to it.
void mainmanu::declareOperations(engine::OperationList& l) {
    l.add<&mainmanu::maintoexit>("maintoexit");
    l.add<&mainmanu::exittomain>("exittomain");
    l.add<&mainmanu::maintolevels>("maintolevels");
    l.add<&mainmanu::levelstomain>("levelstomain");
    l.add<&mainmanu::gamequit>("gamequit");
    l.add<&mainmanu::RateUs>("RateUs");
    l.add<&mainmanu::PrivacyPolicy>("PrivacyPolicy");
    l.add<&mainmanu::soundoff>("soundoff");
    l.add<&mainmanu::soundon>("soundon");
    // One macro call per level, in rows (the calls end without a semicolon).
    // clang-format off
#define LR_ADD_LEVEL(N) l.add<&mainmanu::level##N>("level" #N);
    // LR_ADD_LEVEL(7) becomes l.add<&mainmanu::level7>("level7"); the header's matching macro
    // defines level7() as chooseLevel(7).
    LR_ADD_LEVEL(1) LR_ADD_LEVEL(2) LR_ADD_LEVEL(3) LR_ADD_LEVEL(4) LR_ADD_LEVEL(5) LR_ADD_LEVEL(6) LR_ADD_LEVEL(7)
    LR_ADD_LEVEL(8) LR_ADD_LEVEL(9) LR_ADD_LEVEL(10) LR_ADD_LEVEL(11) LR_ADD_LEVEL(12) LR_ADD_LEVEL(13)
    LR_ADD_LEVEL(14) LR_ADD_LEVEL(15) LR_ADD_LEVEL(16) LR_ADD_LEVEL(17) LR_ADD_LEVEL(18) LR_ADD_LEVEL(19)
    LR_ADD_LEVEL(20) LR_ADD_LEVEL(21) LR_ADD_LEVEL(22) LR_ADD_LEVEL(23) LR_ADD_LEVEL(24) LR_ADD_LEVEL(25)
    LR_ADD_LEVEL(26) LR_ADD_LEVEL(27) LR_ADD_LEVEL(28) LR_ADD_LEVEL(29) LR_ADD_LEVEL(30) LR_ADD_LEVEL(31)
    LR_ADD_LEVEL(32) LR_ADD_LEVEL(33) LR_ADD_LEVEL(34) LR_ADD_LEVEL(35) LR_ADD_LEVEL(36) LR_ADD_LEVEL(37)
    LR_ADD_LEVEL(38) LR_ADD_LEVEL(39) LR_ADD_LEVEL(40)
#undef LR_ADD_LEVEL
    // clang-format on
}

void mainmanu::applySoundRule(engine::World& world) { setVolume(world, forsound ? 0.0f : 1.0f); }

void mainmanu::start() {
    // A paused, failed or completed run can leave the time scale at 0, and nxtlevel after level 40
    // loads the menu without resetting it. The wait in loadlevel runs on scaled time and would
    // then never end.
    world().setTimeScale(1);
    // A run may end with the listener silenced (level end, failure, the next level after 40), so the
    // menu restores the sound setting and shows the button that matches it.
    applySoundRule(world());
    // forsound is true when sound is off, so it shows the button that turns sound on.
    setActive(soundonbtn, forsound);
    setActive(soundoffbtn, !forsound);
    hideQuitWithoutPlatformQuit(world());
    if (auto* ad = AdmobController::AD()) ad->ShowSmartBanner();
}

void mainmanu::update() {
    auto* store = world().service<engine::SettingsStore>();
    const int32_t coins = store ? levellock::bankedCoins(*store) : 0;
    // The total is polled each frame but written only when it changes. m_coinsShown forces the
    // first write: with an empty bank, coins and m_shownCoins are both 0 and the text would
    // otherwise keep its authored content.
    if (txt && (!m_coinsShown || coins != m_shownCoins)) {
        txt->setInt(coins);
        m_shownCoins = coins;
        m_coinsShown = true;
    }
}

void mainmanu::maintoexit() {
    if (auto* ad = AdmobController::AD()) ad->ShowInterstitial();
    // Mutes without touching forsound, so exittomain can bring back the player's own choice
    // through applySoundRule.
    setVolume(world(), 0);
    setActive(main_panel, false);
    setActive(exit_panel, true);
}

void mainmanu::exittomain() {
    applySoundRule(world());
    setActive(main_panel, true);
    setActive(exit_panel, false);
}

void mainmanu::maintolevels() {
    setActive(main_panel, false);
    setActive(levels_panel, true);
}

void mainmanu::levelstomain() {
    setActive(main_panel, true);
    setActive(levels_panel, false);
}

void mainmanu::gamequit() {
    if (auto* platform = world().service<engine::Platform>()) platform->requestQuit();
}

void mainmanu::RateUs() { openLink(world(), rateUsLink); }

void mainmanu::PrivacyPolicy() { openLink(world(), privacyPolicyLink); }

void mainmanu::soundoff() {
    setVolume(world(), 0);
    // The static flag outlasts this scene; gameplay applies it again on start, resume and restart,
    // so the choice holds during runs.
    forsound = true;
    setActive(soundonbtn, true);
    setActive(soundoffbtn, false);
}

void mainmanu::soundon() {
    setVolume(world(), 1);
    forsound = false;
    setActive(soundonbtn, false);
    setActive(soundoffbtn, true);
}

void mainmanu::chooseLevel(int32_t n) {
    // Set before the run scene loads, because gameplay::start reads it for the level text and the
    // content: 7 activates levelContent[6]. The value isn't checked here; the generated handlers
    // pass only 1 to 40.
    levelno = n;
    setActive(levels_panel, false);
    setActive(loading_panel, true);
    startRoutine("loadlevel", loadlevel());
}

engine::Routine mainmanu::loadlevel() {
    if (auto* ad = AdmobController::AD()) ad->ShowInterstitial();
    // The wait also takes place when there is no ad controller, so the loading panel stays up just
    // as long.
    co_await engine::seconds(3);
    world().loadScene("gameplay");
}

} // namespace game
