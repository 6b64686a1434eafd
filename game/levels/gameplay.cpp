// The level frame of a run: texts, level content, the fail sequence and the panel buttons.
#include "game/levels/gameplay.h"

#include <algorithm>

#include "engine/audio/Audio.h"
#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/ScreenText.h"
#include "engine/gui/UIText.h"
#include "engine/input/Input.h"
#include "game/items/Item.h"
#include "game/levels/mainmanu.h"
#include "game/presentation/SoundManager.h"
#include "game/run/GameAttribute.h"

namespace game {

ENGINE_REGISTER_COMPONENT(gameplay);

namespace {
const char* const kLevelNames[gameplay::kLevelCount] = {
    "level1",  "level2",  "level3",  "level4",  "level5",  "level6",  "level7",  "level8",  "level9",  "level10",
    "level11", "level12", "level13", "level14", "level15", "level16", "level17", "level18", "level19", "level20",
    "level21", "level22", "level23", "level24", "level25", "level26", "level27", "level28", "level29", "level30",
    "level31", "level32", "level33", "level34", "level35", "level36", "level37", "level38", "level39", "level40"};

void setVolume(engine::World& world, float volume) {
    if (auto* audio = world.service<engine::Audio>()) audio->setListenerVolume(volume);
}
} // namespace

void gameplay::visit(engine::FieldVisitor& v) {
    for (int i = 0; i < kLevelCount; ++i) engine::field(v, kLevelNames[i], levelContent[size_t(i)]);
    engine::field(v, "pause_panel", pause_panel);
    engine::field(v, "levelno_txt", levelno_txt);
    engine::field(v, "life_count_txt", life_count_txt);
    engine::field(v, "fail_panel", fail_panel);
    engine::field(v, "m", m);
    engine::field(v, "guText", guText);
}

void gameplay::declareOperations(engine::OperationList& l) {
    l.add<&gameplay::pause>("pause");
    l.add<&gameplay::resume>("resume");
    l.add<&gameplay::nxtlevel>("nxtlevel");
    l.add<&gameplay::restart>("restart");
    l.add<&gameplay::gametomain>("gametomain");
    l.add<&gameplay::Method>("Method");
}

void gameplay::start() {
    // The run's counters start here, before the first per-frame check: the items set them only once
    // they are cloned, and a 0 left by a failed run would fail this one at once (and a coin count
    // left by a completed run would be banked twice).
    Item::lifecount = 3;
    Item::coin_count = 0;
    if (levelno_txt) levelno_txt->setInt(mainmanu::levelno);
    world().setTimeScale(1);
    mainmanu::applySoundRule(world());
    Method();
}

// Keyboard and gamepad pause: Escape (the desktop's back button) and P pause a running level, a
// gamepad's Start pauses it and resumes it from the pause panel, and losing the last gamepad
// pauses it. A level frozen by its fail wait or its completion (time scale 0, no pause panel)
// is left alone.
void gameplay::pauseKeys() {
    const engine::Input* in = world().service<engine::Input>();
    if (!in) return;
    using engine::Key;
    using engine::PadButton;
    const bool running = world().time().timeScale != 0;
    const bool paused = !running && pause_panel && pause_panel->activeSelf();
    const bool start = in->getPadButtonDown(PadButton::Start);
    if (running && (in->getKeyDown(Key::Escape) || in->getKeyDown(Key::P) || start || in->padDisconnected()))
        pause();
    else if (paused && start)
        resume();
}

void gameplay::update() {
    pauseKeys();
    // The d-pad steers while the level runs and moves the buttons' focus while it is frozen or
    // the runner lies crashed with the HUD's restart and exit buttons shown.
    const GameAttribute* run = GameAttribute::gameAttribute.get();
    const bool crashed = run && run->life <= 0;
    if (auto* gui = world().service<engine::GuiSystem>())
        gui->setPadNavigation(world().time().timeScale == 0 || crashed);
    const int32_t lives = Item::lifecount;
    // A contact during the fail wait takes the counter below 0; the hearts never read below 0.
    const int32_t shown = std::max<int32_t>(0, lives);
    if (life_count_txt && (!m_livesShown || shown != m_shownLives)) {
        life_count_txt->setInt(shown);
        m_shownLives = shown;
        m_livesShown = true;
    }
    // Two contacts in one physics step can take the count from 1 to -1, so anything at or below 0 fails.
    if (lives <= 0) {
        if (m) m->setActive(false);
        if (!m_loadfailStarted) {
            m_loadfailStarted = true;
            startRoutine("loadfail", loadfail());
        }
    }
}

engine::Routine gameplay::loadfail() {
    if (SoundManager* sound = SoundManager::instance.get()) sound->PlayingSound("LevelFail");
    co_await engine::seconds(2);
    setVolume(world(), 0);
    world().setTimeScale(0);
    if (fail_panel) fail_panel->setActive(true);
}

void gameplay::Method() {
    const int32_t level = mainmanu::levelno;
    if (level < 1 || level > kLevelCount) return;
    if (auto& content = levelContent[size_t(level - 1)]) content->setActive(true);
}

void gameplay::onDestroy() {
    if (auto* gui = world().service<engine::GuiSystem>()) gui->setPadNavigation(true);
}

void gameplay::pause() {
    setVolume(world(), 0);
    world().setTimeScale(0);
    if (pause_panel) pause_panel->setActive(true);
}

void gameplay::resume() {
    mainmanu::applySoundRule(world());
    world().setTimeScale(1);
    if (pause_panel) pause_panel->setActive(false);
}

void gameplay::nxtlevel() {
    if (mainmanu::levelno >= kLevelCount) {
        world().loadScene("mainmanu");
        return;
    }
    ++mainmanu::levelno;
    world().loadScene(world().sceneBuildIndex());
}

void gameplay::restart() {
    mainmanu::applySoundRule(world());
    world().setTimeScale(1);
    world().loadScene(world().sceneBuildIndex());
}

void gameplay::gametomain() {
    mainmanu::applySoundRule(world());
    world().loadScene("mainmanu");
    world().setTimeScale(1);
}

} // namespace game
