#pragma once
// `msgbox`: the reader's own modal message box (right to left, Persian buttons). Returns the code of
// the button clicked: 1 OK, 2 cancel, 3 abort, 4 retry, 5 ignore, 6 yes, 7 no.
//
//   msgbox(text, 16, caption)                 // stop icon, one button
//   msgbox(text, 4 + 32, caption, b1, b2)     // yes/no with own captions
//   msgbox(text, caption)                     // a caption in the type's place: type 0

#include <QString>

namespace tavorin {

int msgbox(const QString& text = QString(), int type = 0, const QString& caption = QString(),
           const QString& button1 = QString(), const QString& button2 = QString(),
           const QString& button3 = QString());
int msgbox(const QString& text, const QString& captionInTypePlace);

} // namespace tavorin
