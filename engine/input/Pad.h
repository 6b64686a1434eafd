// Gamepad buttons the game can read, with the names input scripts use for them.
#pragma once
#include <cstdint>
#include <string_view>

namespace engine {

/// Buttons of a standard gamepad layout (positions, not labels: South is A on one pad, Cross on
/// another).
enum class PadButton : uint8_t { South, East, West, North, Start, Back, DpadUp, DpadDown, DpadLeft, DpadRight, Count };

/// Directions of the left stick pushed past half way, read like buttons: one push until the stick
/// comes back near the centre.
enum class StickDirection : uint8_t { Left, Right, Up, Down, Count };

/// Script name of a button: "south", "east", "west", "north", "start", "back", "dpup", "dpdown",
/// "dpleft", "dpright".
const char* padButtonName(PadButton b);
/// Button from its script name (case-insensitive); PadButton::Count when unknown.
PadButton padButtonFromName(std::string_view name);

} // namespace engine
