#pragma once
// The reader's multi-line edit boxes read right to left: every line from the right edge, whatever it
// opens with, as a right-to-left edit box of the system shows it.

#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>

namespace tavorin {

inline void makeRightToLeft(QPlainTextEdit* box) {
    box->setLayoutDirection(Qt::RightToLeft);
    QTextOption rtl = box->document()->defaultTextOption();
    rtl.setTextDirection(Qt::RightToLeft);
    rtl.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    box->document()->setDefaultTextOption(rtl);
}

} // namespace tavorin
