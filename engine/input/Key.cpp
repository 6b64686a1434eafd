// Script names of the keys.
#include "engine/input/Key.h"

namespace engine {

namespace {
// Indexed by the value of Key, so the order must follow the enum. Names stay in lower case because
// keyFromName() lowers only its argument.
constexpr const char* kNames[] = {
    "a",    "b",     "c",  "d",    "e",      "f",     "g",     "h",         "i",   "j",         "k",  "l",
    "m",    "n",     "o",  "p",    "q",      "r",     "s",     "t",         "u",   "v",         "w",  "x",
    "y",    "z",     "0",  "1",    "2",      "3",     "4",     "5",         "6",   "7",         "8",  "9",
    "left", "right", "up", "down", "escape", "space", "enter", "backquote", "tab", "backspace", "f1", "f2",
    "f3",   "f4",    "f5", "f6",   "f7",     "f8",    "f9",    "f10",       "f11", "f12",
};
// Compares the counts only; two swapped names would still compile.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == size_t(Key::Count), "a name for every key");

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
} // namespace

// Key::Count gives "?", which keyFromName() does not recognise.
const char* keyName(Key k) { return k < Key::Count ? kNames[size_t(k)] : "?"; }

Key keyFromName(std::string_view name) {
    for (size_t i = 0; i < size_t(Key::Count); ++i) {
        std::string_view n = kNames[i];
        // Equal length keeps name[j] in range and stops "f1" from matching "f10".
        if (n.size() != name.size()) continue;
        bool same = true;
        for (size_t j = 0; j < n.size() && same; ++j) same = lower(name[j]) == n[j];
        if (same) return Key(i);
    }
    return Key::Count;
}

} // namespace engine
