// Script names of the gamepad buttons.
#include "engine/input/Pad.h"

namespace engine {

namespace {
// Order must follow PadButton, whose value is the index; the assertion below checks only the
// count.
constexpr const char* kNames[] = {"south", "east", "west",   "north",  "start",
                                  "back",  "dpup", "dpdown", "dpleft", "dpright"};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == size_t(PadButton::Count), "a name for every button");

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
} // namespace

// The bound check keeps PadButton::Count from reading past the table.
const char* padButtonName(PadButton b) { return b < PadButton::Count ? kNames[size_t(b)] : "?"; }

PadButton padButtonFromName(std::string_view name) {
    for (size_t i = 0; i < size_t(PadButton::Count); ++i) {
        std::string_view n = kNames[i];
        if (n.size() != name.size()) continue;
        bool same = true;
        // Only the given name is lowered, so table entries must be lower case; "South" matches
        // "south".
        for (size_t j = 0; j < n.size() && same; ++j) same = lower(name[j]) == n[j];
        if (same) return PadButton(i);
    }
    return PadButton::Count;
}

} // namespace engine
