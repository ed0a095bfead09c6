#pragma once
// `keymode` of the windows: "FA" switches the keyboard to Persian, "EN" back to English (any letter
// case; other texts change nothing; an argument that is not a text returns false).
//
// On Linux the reader's own text boxes (QLineEdit, QTextEdit, QPlainTextEdit) apply the Persian
// standard layout (ISIRI 9147) to the keys of a US keyboard while Persian is active; on Windows the
// system's Persian layout is loaded and activated.

#include "reader/helpers/arg.h"

#include <QString>

class QKeyEvent;

namespace tavorin {

bool keymode(const Arg& request);

// True while the Persian layout is active.
bool persianKeyboard();

// The text a key press types in a text box while Persian is active (the event's own text otherwise).
QString persianText(const QKeyEvent& event);

} // namespace tavorin
