// The player's own settings (volumes, reduced motion, high-contrast obstacles), each kept in the
// settings store under its own key. A key that is absent means its default, so a file written
// before these settings existed reads as volumes 100 and both toggles off. Every key the game
// keeps in the settings store is named here, the progress keys too.
#pragma once
#include <cstdint>
#include <string_view>

namespace engine {
class SettingsStore;
class World;
} // namespace engine

namespace game {

struct PlayerSettings {
    static constexpr std::string_view kMusicVolumeKey = "musicVolume";
    static constexpr std::string_view kEffectsVolumeKey = "effectsVolume";
    static constexpr std::string_view kReducedMotionKey = "reducedMotion";
    static constexpr std::string_view kHighContrastKey = "highContrast";
    /// The outfit the runner wears: its position in the wardrobe's table (absent: the first).
    static constexpr std::string_view kOutfitKey = "outfit";
    /// Earned outfits the wardrobe has shown, one bit each (absent: none, so all are new).
    static constexpr std::string_view kOutfitsSeenKey = "outfitsSeen";
    /// Progress: the banked coin total, and the highest level open (completing level L raises it
    /// to L + 1; absent: only level 1).
    static constexpr std::string_view kCoinsKey = "coins";
    static constexpr std::string_view kLevelsKey = "levels";

    /// 0..100; stored values outside the range are clamped on reading.
    int32_t musicVolume = 100;
    int32_t effectsVolume = 100;
    /// No camera shake after a hit.
    bool reducedMotion = false;
    /// Obstacles drawn in the high-contrast palette.
    bool highContrast = false;

    /// The settings in the store; the defaults without one.
    static PlayerSettings read(const engine::SettingsStore* store);
    /// The settings in the world's store service.
    static PlayerSettings read(engine::World& world);
    /// Pushes the effects volume to the world's audio service. The listener volume stays the
    /// sound-off switch (0 or 1); the effects and music volumes multiply under it.
    static void applyAudio(engine::World& world);
};

} // namespace game
