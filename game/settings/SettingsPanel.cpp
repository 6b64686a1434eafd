// The settings panel: reads the store into its widgets when opened and writes each change back.
#include "game/settings/SettingsPanel.h"

#include <cmath>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "engine/gui/UISlider.h"
#include "engine/gui/UIText.h"
#include "engine/storage/SettingsStore.h"
#include "game/settings/PlayerSettings.h"

namespace game {

// Keeps the store, the widgets and the last seen slider percentages (m_music, m_effects) in step.
// showValues copies the store into the other two. While the panel is active, update polls the
// sliders, shows a change at once and stores it when it has settled; closesettings writes whatever
// has not settled yet. The toggles write to the store first and then refresh the widgets from it.
ENGINE_REGISTER_COMPONENT(SettingsPanel);

namespace {
void setActive(const engine::Ref<engine::Entity>& e, bool active) {
    if (e) e->setActive(active);
}

void setText(const engine::Ref<engine::UIText>& t, const std::string& text) {
    if (t && t->text != text) t->text = text;
}

// Rounded to nearest, so a product of 28.9999 gives 29 where a plain cast would give 28.
int32_t sliderPercent(const engine::UISlider& s) { return int32_t(std::lround(s.normalizedValue() * 100.0f)); }

void setSliderPercent(engine::UISlider* s, int32_t percent) {
    // Maps the percentage onto the slider's own range: 50 on a slider from 0 to 10 sets 5.
    if (s) s->setValue(s->minValue + (s->maxValue - s->minValue) * float(percent) / 100.0f);
}
} // namespace

void SettingsPanel::visit(engine::FieldVisitor& v) {
    engine::field(v, "main_panel", main_panel);
    engine::field(v, "panel", panel);
    engine::field(v, "confirm_panel", confirm_panel);
    engine::field(v, "music_slider", music_slider);
    engine::field(v, "effects_slider", effects_slider);
    engine::field(v, "motion_text", motion_text);
    engine::field(v, "contrast_text", contrast_text);
    engine::field(v, "music_text", music_text);
    engine::field(v, "effects_text", effects_text);
}

void SettingsPanel::declareOperations(engine::OperationList& l) {
    l.add<&SettingsPanel::opensettings>("opensettings");
    l.add<&SettingsPanel::closesettings>("closesettings");
    l.add<&SettingsPanel::togglemotion>("togglemotion");
    l.add<&SettingsPanel::togglecontrast>("togglecontrast");
    l.add<&SettingsPanel::askreset>("askreset");
    l.add<&SettingsPanel::confirmreset>("confirmreset");
    l.add<&SettingsPanel::cancelreset>("cancelreset");
}

void SettingsPanel::start() {
    // The stored effects volume takes effect here, without the panel having been opened.
    PlayerSettings::applyAudio(world());
    showValues();
}

// Shows the stored settings in the widgets.
void SettingsPanel::showValues() {
    const PlayerSettings s = PlayerSettings::read(world());
    // Remembered together with the slider positions, so the next update does not mistake this
    // refresh for a drag.
    m_music = s.musicVolume;
    m_effects = s.effectsVolume;
    setSliderPercent(music_slider.get(), m_music);
    setSliderPercent(effects_slider.get(), m_effects);
    setText(music_text, std::to_string(m_music));
    setText(effects_text, std::to_string(m_effects));
    setText(motion_text, s.reducedMotion ? "ON" : "OFF");
    setText(contrast_text, s.highContrast ? "ON" : "OFF");
}

// A slider's new value is applied and shown at once; it is written to the store once it has held
// still for a frame, so a drag writes the file once rather than on every frame of it.
void SettingsPanel::storeVolume(engine::UISlider* slider, int32_t& last, const char* key) {
    if (!slider) return;
    const int32_t now = sliderPercent(*slider);
    auto* store = world().service<engine::SettingsStore>();
    // With last at 40 and the slider moved to 55, this frame only records 55. If the next frame
    // still reads 55, it falls through and the store is written.
    if (now != last) {
        last = now;
        return;
    }
    // The fallback matches the default in PlayerSettings::read, so an untouched slider at 100
    // writes nothing for an absent key. A settled slider that equals the store is not written
    // again.
    if (store && store->getInt(key, 100) != now) {
        store->setInt(key, now);
        PlayerSettings::applyAudio(world());
    }
}

void SettingsPanel::update() {
    if (!panel || !panel->activeInHierarchy()) return;
    // storeVolume changes both members through its reference parameter, so these copies reveal
    // which label needs new text.
    const int32_t music = m_music, effects = m_effects;
    // data() works as a C string here because the keys are views of whole string literals, which
    // end in a null character.
    storeVolume(music_slider.get(), m_music, PlayerSettings::kMusicVolumeKey.data());
    storeVolume(effects_slider.get(), m_effects, PlayerSettings::kEffectsVolumeKey.data());
    if (music != m_music) setText(music_text, std::to_string(m_music));
    if (effects != m_effects) {
        setText(effects_text, std::to_string(m_effects));
        // The value is passed directly because the store still holds the old one during a drag,
        // and applyAudio would read that.
        if (auto* audio = world().service<engine::Audio>()) audio->setEffectsVolume(float(m_effects) / 100.0f);
    }
}

void SettingsPanel::opensettings() {
    // Filled in before the panel is activated, so it opens on the stored values.
    showValues();
    setActive(main_panel, false);
    setActive(confirm_panel, false);
    setActive(panel, true);
}

void SettingsPanel::closesettings() {
    // A value still moving is written now: closing never loses it.
    auto* store = world().service<engine::SettingsStore>();
    if (store) {
        // Both volumes go into one change set and are applied together.
        engine::SettingsChanges changes;
        if (music_slider) changes.setInt(PlayerSettings::kMusicVolumeKey, sliderPercent(*music_slider));
        if (effects_slider) changes.setInt(PlayerSettings::kEffectsVolumeKey, sliderPercent(*effects_slider));
        const PlayerSettings s = PlayerSettings::read(store);
        // If either slider differs from the store, both values are written; if neither does, the
        // store is left untouched.
        if ((music_slider && sliderPercent(*music_slider) != s.musicVolume) ||
            (effects_slider && sliderPercent(*effects_slider) != s.effectsVolume))
            store->apply(changes);
    }
    // Has to follow the write, since applyAudio takes the volume from the store.
    PlayerSettings::applyAudio(world());
    setActive(panel, false);
    setActive(confirm_panel, false);
    setActive(main_panel, true);
}

void SettingsPanel::togglemotion() {
    // An absent key reads as off, so the first press stores 1. Without a store the press changes
    // nothing.
    if (auto* store = world().service<engine::SettingsStore>())
        store->setInt(PlayerSettings::kReducedMotionKey, PlayerSettings::read(store).reducedMotion ? 0 : 1);
    showValues();
}

void SettingsPanel::togglecontrast() {
    // Any nonzero stored value counts as on and flips to 0. Obstacles that have already started
    // keep their mesh, because HighContrastMesh reads the setting only in start.
    if (auto* store = world().service<engine::SettingsStore>())
        store->setInt(PlayerSettings::kHighContrastKey, PlayerSettings::read(store).highContrast ? 0 : 1);
    showValues();
}

// Nothing is erased until confirmreset runs.
void SettingsPanel::askreset() { setActive(confirm_panel, true); }

// Empties the whole store in one durable write: coins, unlocked levels, best distances and these
// settings all go back to a first start.
void SettingsPanel::confirmreset() {
    if (auto* store = world().service<engine::SettingsStore>()) store->clear();
    // With the keys gone the defaults apply: effects volume back to full, both sliders at 100 and
    // both toggles OFF.
    PlayerSettings::applyAudio(world());
    showValues();
    setActive(confirm_panel, false);
}

void SettingsPanel::cancelreset() { setActive(confirm_panel, false); }

} // namespace game
