// The level countdown. It counts in scaled time, so pausing (time scale 0) halts it.
#include "game/levels/timer.h"

#include "engine/audio/Audio.h"
#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "engine/gui/UISlider.h"
#include "engine/render/Materials.h"
#include "game/hud/GUIManager.h"
#include "game/levels/mainmanu.h"
#include "game/presentation/CameraFollow.h"
#include "game/presentation/SoundManager.h"

namespace game {

// Counts a level down and treats reaching zero as completing it; losing is decided separately by
// gameplay from the lives. start takes the texture and time limit from mainmanu::levelno, and
// update moves the slider and subtracts the frame time. At expiry update disables the camera and
// HUD components and starts loadend once, which freezes the game and shows the complete panel.
ENGINE_REGISTER_COMPONENT(timer);

namespace {
// clang-format off
constexpr float kTimeMax[41] = {
    0,
    timer::timemax1,  timer::timemax2,  timer::timemax3,  timer::timemax4,  timer::timemax5,  timer::timemax6,
    timer::timemax7,  timer::timemax8,  timer::timemax9,  timer::timemax10, timer::timemax11, timer::timemax12,
    timer::timemax13, timer::timemax14, timer::timemax15, timer::timemax16, timer::timemax17, timer::timemax18,
    timer::timemax19, timer::timemax20, timer::timemax21, timer::timemax22, timer::timemax23, timer::timemax24,
    timer::timemax25, timer::timemax26, timer::timemax27, timer::timemax28, timer::timemax29, timer::timemax30,
    timer::timemax31, timer::timemax32, timer::timemax33, timer::timemax34, timer::timemax35, timer::timemax36,
    timer::timemax37, timer::timemax38, timer::timemax39, timer::timemax40};
// clang-format on

bool validLevel(int32_t level) { return level >= 1 && level <= 40; }
} // namespace

// Entry 0 of the table is padding, so the level number is the index: level 3 gives 75. The range
// check keeps other numbers from reading outside it.
float timer::timeLimit(int32_t level) { return validLevel(level) ? kTimeMax[level] : 0.0f; }

int32_t timer::textureNumber(int32_t level) {
    if (!validLevel(level)) return 0;
    // The cycle 1, 2, 3 runs through level 21; level 22 repeats texture 3 and the cycle restarts at 23.
    if (level <= 21) return (level - 1) % 3 + 1;
    // Level 21 gives 20 % 3 + 1 = 3, level 22 gives 3 again, level 23 gives 1 and level 40 gives
    // 17 % 3 + 1 = 3.
    if (level == 22) return 3;
    return (level - 23) % 3 + 1;
}

void timer::visit(engine::FieldVisitor& v) {
    engine::field(v, "mat", mat);
    engine::field(v, "texture1", texture1);
    engine::field(v, "texture2", texture2);
    engine::field(v, "texture3", texture3);
    engine::field(v, "timeremaining", timeremaining, 0.0f, 1e7f);
    engine::field(v, "slider", slider);
    engine::field(v, "cmplt_panel", cmplt_panel);
    engine::field(v, "f", f);
    engine::field(v, "m", m);
}

void timer::start() {
    world().setTimeScale(1);
    const int32_t level = mainmanu::levelno;
    // For any other number the material and timeremaining keep the values they already had.
    // Returning here also protects the index below, where textureNumber's 0 would become -1.
    if (!validLevel(level)) return;
    const engine::TextureRef textures[3] = {texture1, texture2, texture3};
    engine::setMaterialTexture(world(), mat, textures[textureNumber(level) - 1]);
    timeremaining = timeLimit(level);
}

void timer::update() {
    const int32_t level = mainmanu::levelno;
    // The level check also rules out dividing by a limit of 0. On level 3 with 30 s left the
    // slider gets 30 / 75 = 0.4.
    if (validLevel(level) && slider) slider->setValue(timeremaining / timeLimit(level));
    if (timeremaining <= 0) {
        if (f) f->setEnabled(false);
        if (m) m->setEnabled(false);
        // timeremaining stays at or below 0 after expiry, so this branch runs again in later
        // updates; the flag keeps loadend from being started twice.
        if (!m_loadendStarted) {
            m_loadendStarted = true;
            startRoutine("loadend", loadend());
        }
    }
    timeremaining -= world().time().deltaTime;
}

engine::Routine timer::loadend() {
    if (SoundManager* sound = SoundManager::instance.get()) sound->PlayingSound("LevelComplete");
    // The wait has to come before the freeze, because scaled time stops at scale 0. It also gives
    // the sound a second before the listener is silenced.
    co_await engine::seconds(1);
    if (auto* audio = world().service<engine::Audio>()) audio->setListenerVolume(0);
    world().setTimeScale(0);
    if (cmplt_panel) cmplt_panel->setActive(true);
}

} // namespace game
