// Keyboard keys the game can read, with the names input scripts use for them.
#pragma once
#include <cstdint>
#include <string_view>

namespace engine {

/// Keys: letters, digits, arrows, escape, space, enter, backquote, function keys.
// clang-format off
enum class Key : uint8_t {
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Left, Right, Up, Down,
    Escape, Space, Enter, Backquote, Tab, Backspace,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};
// clang-format on

/// Script name of a key: "a".."z", "0".."9", "left", "right", "up", "down", "escape", "space",
/// "enter", "backquote", "tab", "backspace", "f1".."f12".
const char* keyName(Key k);
/// Key from its script name (case-insensitive); Key::Count when unknown.
Key keyFromName(std::string_view name);

} // namespace engine
