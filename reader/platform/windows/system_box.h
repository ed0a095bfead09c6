#pragma once
// The system's message box (MessageBoxW), where the reader asks through it rather than through its own
// box: the screen test at start, and the splash when layered windows are missing.

#include <string_view>

namespace tavorin {

inline constexpr unsigned kSystemBoxOk = 0x00;
inline constexpr unsigned kSystemBoxYesNoQuestion = 0x24; // MB_YESNO | MB_ICONQUESTION, Yes the default
inline constexpr int kSystemBoxYes = 6;                   // IDYES

// Shows the box with no owner window and waits for the answer: the button's number (IDYES, IDNO, IDOK),
// 0 when the box cannot be shown. Texts are UTF-8; a right-to-left box when rightToLeft.
int systemMessageBox(std::string_view text, std::string_view caption, unsigned type, bool rightToLeft);

} // namespace tavorin
