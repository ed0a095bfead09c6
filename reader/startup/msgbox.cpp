/*
 * Shows the text in Qt's modal warning box, blocks until it is closed, then returns 1; both
 * overloads end there.
 */
#include "reader/startup/msgbox.h"

#include <QMessageBox>

namespace tavorin {

int msgbox(const QString& text, int type, const QString& caption, const QString&, const QString&,
           const QString&) {
    QMessageBox::warning(nullptr, caption, text);
    return 1;
}

int msgbox(const QString& text, const QString& captionInTypePlace) {
    return msgbox(text, 0, captionInTypePlace);
}

} // namespace tavorin
