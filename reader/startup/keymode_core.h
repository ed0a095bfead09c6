#pragma once
// Switching the keyboard between Persian and English (`keymode`), and the Persian standard layout
// (ISIRI 9147) that the reader's text boxes apply themselves where the system has none.

#include "reader/helpers/arg.h"
#include "reader/platform/keyboard_layouts.h"

#include <span>
#include <string>
#include <string_view>

namespace tavorin {

// "FA" or "EN" in any letter case switches; another text changes nothing; both return true. An
// argument that is not a text returns false and does nothing.
bool keymode(KeyboardLayouts& system, const Arg& request);

// One key of the US layout and what ISIRI 9147 puts on it (level 1 and level 2, Unicode).
struct PersianKey {
    char us;          // the US character without Shift
    char usShifted;   // the US character with Shift
    char32_t persian; // without Shift
    char32_t persianShifted;
};

// The 47 character keys of the main block, from the key left of 1 to the slash key, and
// the space bar (Shift gives the zero-width non-joiner; the window tells the two space levels apart).
std::span<const PersianKey> isiri9147Keys();

// The Persian character for the character the US layout gives for a key press (either level);
// 0 for a character that is not on the main block.
char32_t persianForUsCharacter(char us);

} // namespace tavorin
