/*
 * Turns the settings slots into picker values and back, and writes the result to disk. openPickers
 * reads each slot or its default, chooseFont replaces one picker with a dialog answer, and
 * saveSettings merges the pickers into the shared slots before it builds both files from them. The
 * font text travels beside its parsed form, so a slot nobody changed is stored exactly as it was
 * read.
 */
#include "reader/settings/setting_core.h"

#include "reader/helpers/cp1256.h"
#include "reader/helpers/text.h"
#include "reader/platform/files.h"
#include "reader/startup/amadmain_core.h"

#include <algorithm>
#include <cctype>

namespace tavorin {

namespace {

// Positions count from 0, one below the slot numbers in the header's comments: slot 4 is index 3.
constexpr size_t kTreeFontSlot = 0, kTextFontSlot = 3, kTextColourSlot = 4, kNoteFontSlot = 6,
                 kNoteColourSlot = 7;

bool holdsLetter(std::string_view text, char upper) {
    return std::any_of(text.begin(), text.end(),
                       [upper](char c) { return std::toupper(static_cast<unsigned char>(c)) == upper; });
}

// Only a position past the end takes the default; an empty string that is present is returned as
// it stands. The index must be below eight, the length of the defaults.
const std::string& slotOrDefault(const std::vector<std::string>& printer, size_t i) {
    return i < printer.size() ? printer[i] : defaultPrinterSettings()[i];
}

FontPicker readPicker(const std::string& slot) {
    FontPicker p;
    // Leaves designFont set and the text empty, so OK writes the empty slot back.
    if (slot.empty()) return p;
    p.designFont = false;
    p.font = pickerFont(slot);
    p.text = slot;
    return p;
}

SettingMessage warning(const char* utf8) {
    return {cp1256::fromUtf8(utf8), 16, cp1256::fromUtf8("اخطار")};
}

} // namespace

PickerFont pickerFont(std::string_view text) {
    PickerFont f;
    const size_t first = text.find(',');
    // Without a comma, first is npos and substr takes the whole text.
    f.name = std::string(text.substr(0, first));
    if (first == std::string_view::npos) return f;
    const size_t second = text.find(',', first + 1);
    const std::string_view size =
        text.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
    const double v = val(size);
    // The range is tested before the cast, because converting a double that does not fit an int is
    // undefined. "99999" therefore gives 0.
    f.size = v > 0 && v < 1000 ? static_cast<int>(v) : 0;
    if (second == std::string_view::npos) return f;
    // Searching starts at the second comma, so the B of "B Lotus,14,N" does not make the font
    // bold.
    const std::string_view style = text.substr(second);
    f.bold = holdsLetter(style, 'B');
    f.italic = holdsLetter(style, 'I');
    return f;
}

std::string presetStyle(const PickerFont& font) {
    return std::string(font.bold ? "B" : "") + (font.italic ? "I" : "");
}

std::string dialogFontText(std::string_view name, int size, bool bold, bool italic) {
    std::string style = std::string(bold ? "B" : "") + (italic ? "I" : "");
    // A font text needs a third part, so a plain style becomes "N" here, while presetStyle leaves
    // it empty.
    if (style.empty()) style = "N";
    return std::string(name) + "," + std::to_string(size) + "," + style;
}

SettingPickers openPickers(const std::vector<std::string>& printer) {
    SettingPickers p;
    p.textFont = readPicker(slotOrDefault(printer, kTextFontSlot));
    p.noteFont = readPicker(slotOrDefault(printer, kNoteFontSlot));
    p.treeFont = readPicker(slotOrDefault(printer, kTreeFontSlot));
    p.textColour = static_cast<long long>(val(slotOrDefault(printer, kTextColourSlot)));
    p.noteColour = static_cast<long long>(val(slotOrDefault(printer, kNoteColourSlot)));
    return p;
}

void chooseFont(FontPicker& picker, std::string_view answer) {
    if (answer.empty()) return;
    picker.designFont = false;
    picker.font = pickerFont(answer);
    picker.text = std::string(answer);
}

std::vector<std::string> storePickers(const std::vector<std::string>& given, const SettingPickers& p) {
    std::vector<std::string> printer = given;
    // Must come before the indexed writes below, which would run past the end of a shorter array.
    for (size_t i = printer.size(); i < 8; ++i)
        printer.push_back(defaultPrinterSettings()[i]);
    printer[kTreeFontSlot] = p.treeFont.text;
    printer[1] = "0";
    printer[kTextFontSlot] = p.textFont.text;
    printer[kTextColourSlot] = std::to_string(p.textColour);
    printer[kNoteFontSlot] = p.noteFont.text;
    printer[kNoteColourSlot] = std::to_string(p.noteColour);
    return printer;
}

std::vector<SettingMessage> saveSettings(const PathResolver& paths, SharedState& state,
                                         const SettingPickers& pickers) {
    // The values in memory stand whatever happens to the files below.
    state._printer = storePickers(state._printer, pickers);
    std::vector<SettingMessage> messages;

    // Stays false both when the writer reports failure and when a step throws, so either way gives
    // one message. The sheet has its own try block and is still attempted after a failure here.
    bool settingsWritten = false;
    try {
        paths.createDirectories("font");
        settingsWritten =
            replaceWholeFile(paths.resolve(kSettingsFile), settingsFileText(state._printer));
    } catch (const std::exception&) {
    }
    if (!settingsWritten) messages.push_back(warning("سيستم قادر به ايجاد فايل printer.cfg در شاخه font نمي باشد"));

    bool sheetWritten = false;
    try {
        paths.createDirectories("html");
        sheetWritten = replaceWholeFile(paths.resolve(kStyleSheetFile), styleSheetText(state._printer));
    } catch (const std::exception&) {
    }
    if (!sheetWritten) messages.push_back(warning("سيستم قادر به ايجاد فايل main.css در شاخه html نمي باشد"));
    return messages;
}

} // namespace tavorin
