#pragma once
// The settings window's logic without the toolkit: the three font pickers and two colour pickers read
// from the settings slots, the font dialog's preset and answer, and OK, which stores the pickers into
// the slots and rewrites FONT\PRINTER.CFG and html\main.css through the start-up's own writers.

#include "reader/platform/paths.h"
#include "reader/startup/state.h"

#include <string>
#include <string_view>
#include <vector>

namespace tavorin {

// A picker's font as read from a font text: the name before the first comma, the size the number
// after it (up to the second comma), bold or italic when the part from the second comma on holds a
// B or an I in either case. A text without commas is all name (size 0).
struct PickerFont {
    std::string name;
    int size = 0;
    bool bold = false;
    bool italic = false;
};
PickerFont pickerFont(std::string_view fontText);

// The style letters the font dialog is preset with: "B", "I", "BI" or none.
std::string presetStyle(const PickerFont& font);
// The font text the font dialog answers with: name, size and "N", "B", "I" or "BI", joined by commas.
std::string dialogFontText(std::string_view name, int size, bool bold, bool italic);

struct FontPicker {
    bool designFont = true; // the slot was empty: the window's own font, and an empty font text
    PickerFont font;
    std::string text; // what OK stores: the slot's text or the dialog's answer, never rebuilt
};

struct SettingPickers {
    FontPicker textFont; // slot 4
    FontPicker noteFont; // slot 7
    FontPicker treeFont; // slot 1
    long long textColour = 0; // slot 5
    long long noteColour = 0; // slot 8
};

// The colour the colour dialog opens on: the colour hot spots' own background in the window's design
// (the parchment of the disc's pictures, red in the lowest byte), not the colour chosen.
inline constexpr long long kColourHotSpotBack = 0xF3 + 0xEA * 256 + 0xD4 * 65536;

// The pickers at opening. A slot the array does not hold (a settings file of fewer lines) shows the
// start-up default of that slot, as start-up completes such settings in memory.
SettingPickers openPickers(const std::vector<std::string>& printer);

// A font picker after the dialog answered: an empty answer (cancel) changes nothing.
void chooseFont(FontPicker& picker, std::string_view dialogAnswer);

// The slots OK stores: 1, 4, 7 the pickers' font texts, 2 "0", 5 and 8 the colours in decimal, 3 and
// 6 as they were (their defaults when missing); slots beyond 8 stay in memory.
std::vector<std::string> storePickers(const std::vector<std::string>& printer, const SettingPickers& pickers);

// OK after storing the slots into state._printer: the folder font is made when missing, the settings
// file is replaced by the eight lines, the folder html is made when missing and the style sheet is
// replaced. Both files are replaced whole (a new file renamed over the old), so a failure half-way
// leaves the old file as it was. The failure messages to show, in order (cp1256, type 16, "اخطار").
struct SettingMessage {
    std::string text;
    int type = 16;
    std::string caption;
};
std::vector<SettingMessage> saveSettings(const PathResolver& paths, SharedState& state,
                                         const SettingPickers& pickers);

} // namespace tavorin
