// Reading the player's settings: absent keys are the defaults, stored values are kept in range.
#include <gtest/gtest.h>

#include "engine/storage/SettingsStore.h"
#include "game/settings/PlayerSettings.h"

using game::PlayerSettings;

TEST(PlayerSettings, AFileWithoutTheKeysReadsAsTheDefaults) {
    engine::SettingsStore store; // in memory
    // Other keys are present, so the defaults must come from each missing key and not from the
    // store being empty.
    store.setInt("coins", 120);
    store.setInt("levels", 4);
    const PlayerSettings s = PlayerSettings::read(&store);
    EXPECT_EQ(s.musicVolume, 100);
    EXPECT_EQ(s.effectsVolume, 100);
    EXPECT_FALSE(s.reducedMotion);
    EXPECT_FALSE(s.highContrast);
    // A null store is valid input and reads like one without the keys.
    EXPECT_EQ(PlayerSettings::read(nullptr).musicVolume, 100) << "no store at all";
}

TEST(PlayerSettings, StoredValuesAreReadInRange) {
    // Volumes are clamped to 0..100, so 250 reads as 100 and -5 as 0. A toggle is on for any value
    // but 0, so -5 gives volume 0 yet turns the toggles on.
    struct Case {
        int32_t stored, volume;
        bool toggle;
    } cases[] = {{0, 0, false}, {37, 37, true}, {100, 100, true}, {250, 100, true}, {-5, 0, true}};
    for (const Case& c : cases) {
        // A new store for each case, so no value is left from the one before.
        engine::SettingsStore store;
        store.setInt("musicVolume", c.stored);
        store.setInt("effectsVolume", c.stored);
        store.setInt("reducedMotion", c.stored);
        store.setInt("highContrast", c.stored);
        const PlayerSettings s = PlayerSettings::read(&store);
        EXPECT_EQ(s.musicVolume, c.volume) << c.stored;
        EXPECT_EQ(s.effectsVolume, c.volume) << c.stored;
        EXPECT_EQ(s.reducedMotion, c.toggle) << c.stored;
        EXPECT_EQ(s.highContrast, c.toggle) << c.stored;
    }
}
