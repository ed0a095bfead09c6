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

// One key of the main block, by its position, and what ISIRI 9147 puts on it (level 1 and level 2,
// Unicode).
struct PersianKey {
    unsigned scanCode; // the key's position: its scan code (set 1), which is also its Linux input code
    char us;           // the US character without Shift
    char usShifted;    // the US character with Shift
    char32_t persian;  // without Shift
    char32_t persianShifted;
};

// The 47 character keys of the main block, from the key left of 1 to the slash key, and
// the space bar (Shift gives the zero-width non-joiner; the window tells the two space levels apart).
std::span<const PersianKey> isiri9147Keys();

// The Persian character of the key at a position (scan code), with Shift or without; 0 for a key that
// is not on the main block. The layout keys on the position, whatever the system's own layout types
// there (AZERTY, German, ...).
char32_t persianForKey(unsigned scanCode, bool shift);

// The Persian character for the character the US layout gives for a key press (either level);
// 0 for a character that is not on the main block. For key presses whose position is not known.
char32_t persianForUsCharacter(char us);

// The switch between the reader's Persian layout and the system's own: Alt+Shift or Ctrl+Shift
// pressed together and released with no other key (or click) between, as Windows switches layouts.
class LayoutSwitchChord {
public:
    enum class Key { Shift, Alt, Control, Other };
    // A key pressed (a mouse button pressed counts as Other).
    void press(Key key);
    // A key released: true when this release completes the chord (once per chord).
    bool release(Key key);

private:
    unsigned held_ = 0;    // modifiers down now
    unsigned pressed_ = 0; // modifiers pressed since all were up
    bool spoilt_ = false;  // another key came between, or the chord has switched already
};

} // namespace tavorin
