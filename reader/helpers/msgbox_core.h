#pragma once
// The core of the reader's own message box: its arguments, the type number taken apart into button
// set, icon and default button, the lines of the text, and the sizes and places of its parts. The
// window shows what this decides and returns the code of the button clicked.

#include "reader/helpers/arg.h"
#include "reader/helpers/layout.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavorin {

// The type number taken apart greedily: 512 or else 256 (default button), then the first of 64, 48,
// 32, 16, 0 that fits (icon), the rest (button set) must be 0..5.
struct MsgBoxType {
    bool valid = true;
    int buttonSet = 0;     // 0..5
    int icon = 0;          // 64, 48, 32, 16 or 0
    int defaultButton = 1; // 1..3, before clamping to the buttons there are
};
MsgBoxType decomposeMsgBoxType(long long type);

struct MsgBoxButton {
    std::string caption; // cp1256
    int code = 1;        // 1 OK, 2 cancel, 3 abort, 4 retry, 5 ignore, 6 yes, 7 no
};

// The buttons of a set with their default captions (nothing for a set outside 0..5).
std::vector<MsgBoxButton> msgBoxButtonSet(int set);

struct MsgBox {
    std::string text;               // cp1256
    std::vector<std::string> lines; // the text split into lines
    std::string caption;            // cp1256
    std::vector<MsgBoxButton> buttons;
    int defaultButton = 0; // index into buttons: the one that has the focus when it opens
    std::string picture;   // icon picture name found along the search path; empty: none
    bool bell = false;     // ring once as the box is prepared (stop icon)
    bool invalidType = false;
};

// The box for up to six arguments (text, type, caption, captions of buttons 1..3), each optional:
// - text: a missing, empty or non-text argument gives "كهرناد";
// - type: a number (its whole part); anything else is 0, and a text here becomes the caption unless
//   argument 3 is a non-empty text;
// - caption: a missing, empty or non-text argument gives a single blank;
// - button captions: a non-empty text replaces the default caption; the code stays the place's.
// An invalid type gives button set 0, caption "اشكال", text "شركت كهرناد" and the picture appwiz.ico,
// whatever else was given. The lines are read back through a temporary file in tempDir.
MsgBox prepareMsgBox(const std::vector<Arg>& args, const std::filesystem::path& tempDir);
MsgBox prepareMsgBox(const std::vector<Arg>& args);

// The message text split into lines: CR, LF or CR LF end a line, a line end at the very end adds no
// line, and a line longer than 254 characters continues as a further line after every 254.
std::vector<std::string> splitMessageLines(std::string_view text);

// The same, read back through a file in tempDir named R_RAND(8) + ".txt", created exclusively (a new
// name is drawn when one exists) and deleted at once. Nothing when no such file could be made.
// drawName gives the file names (for tests); empty: R_RAND(8) + ".txt".
std::optional<std::vector<std::string>>
splitMessageLinesThroughFile(std::string_view text, const std::filesystem::path& tempDir,
                             const std::function<std::string()>& drawName = {});

// Measures text as the window draws it: the text and buttons in Tahoma 9, the caption in Tahoma 11.
class MsgBoxMetrics {
public:
    virtual ~MsgBoxMetrics() = default;
    virtual int textWidth(std::string_view line) const = 0;       // cp1256, in the text font
    virtual int charHeight() const = 0;                           // of the text font
    virtual int captionWidth(std::string_view caption) const = 0; // cp1256, in the caption font
};

struct MsgBoxLayout {
    int width = 0, height = 0; // of the box's client area
    layout::Rect text;         // read-only, right-to-left, no border, transparent
    layout::Rect icon;         // 32 x 32
    bool iconVisible = false;
    std::array<layout::Rect, 3> buttons;
    int buttonsVisible = 0; // the first ones of the three

    // The figures the places are made from.
    int W = 0, H = 0, R = 0, Q = 0, L = 0, B = 0, T = 0;
};

MsgBoxLayout layoutMsgBox(const MsgBox& box, const MsgBoxMetrics& metrics);

} // namespace tavorin
