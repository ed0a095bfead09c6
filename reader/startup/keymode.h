#pragma once
// `keymode` of the windows: "FA" switches the keyboard to Persian, "EN" back to English (any letter
// case; other texts change nothing; an argument that is not a text returns false).
//
// On Linux the reader's own text boxes (QLineEdit, QTextEdit, QPlainTextEdit) apply the Persian
// standard layout (ISIRI 9147) by key position while Persian is active, whatever the system's own
// layout (AZERTY, German, ...); the system's dialogs keep the system's layout, and keys that the
// desktop already types in Persian or Arabic are left as they are. Alt+Shift or Ctrl+Shift, pressed
// and released alone, switch between Persian and the system's layout for the rest of the session, and
// the status line says which is on. On Windows the system's Persian layout is loaded and activated,
// and the system's own shortcut switches.

#include "reader/helpers/arg.h"

#include <QString>

class QKeyEvent;

namespace tavorin {

bool keymode(const Arg& request);

// True while the Persian layout is active.
bool persianKeyboard();

// The text a key press types in a text box while Persian is active (the event's own text otherwise):
// the Persian character of the key's position, or of the US character when the position is unknown.
QString persianText(const QKeyEvent& event);

} // namespace tavorin
