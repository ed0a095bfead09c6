#include "reader/helpers/text_box.h"

#include <QMimeData>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

namespace tavorin {

namespace {
void spaceAndAlign(QTextDocument* document) {
    QTextCursor all(document);
    all.select(QTextCursor::Document);
    QTextBlockFormat f;
    f.setLineHeight(kVowelledLineHeight, QTextBlockFormat::ProportionalHeight);
    f.setLayoutDirection(Qt::RightToLeft);
    f.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    all.mergeBlockFormat(f);
}
} // namespace

TextBox::TextBox(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setLayoutDirection(Qt::RightToLeft);
    QTextOption rtl = document()->defaultTextOption();
    rtl.setTextDirection(Qt::RightToLeft);
    rtl.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    document()->setDefaultTextOption(rtl);
    spaceAndAlign(document());
}

void TextBox::setPlainText(const QString& text) {
    QTextEdit::setPlainText(text);
    // New lines typed or pasted later take the format of the line they break.
    spaceAndAlign(document());
}

bool TextBox::canInsertFromMimeData(const QMimeData* source) const {
    return source && source->hasText();
}

void TextBox::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText() || source->text().isEmpty()) return;
    textCursor().insertText(source->text());
}

} // namespace tavorin
