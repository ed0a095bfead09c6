/*
 * Keeps every paragraph of a plain-text edit box right to left, with line spacing measured from
 * the font's own ink. A sample of marked Arabic is drawn once per font into an image, and its
 * inked rows give a percentage. The constructor, a font change and a replaced text each put that
 * percentage on all blocks of the document. Pasting goes through two overrides that take text
 * alone.
 */
#include "reader/helpers/text_box.h"

#include <QHash>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace tavorin {

namespace {
void spaceAndAlign(QTextDocument* document, const QFont& font) {
    QTextCursor all(document);
    all.select(QTextCursor::Document);
    QTextBlockFormat f;
    f.setLineHeight(vowelledLineHeight(font), QTextBlockFormat::ProportionalHeight);
    f.setLayoutDirection(Qt::RightToLeft);
    // Without AlignAbsolute, Qt mirrors AlignRight in a right-to-left layout and the lines would
    // start from the left edge.
    f.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    all.mergeBlockFormat(f);
}
} // namespace

int vowelledLineHeight(const QFont& font) {
    static QHash<QString, int> measured;
    const QString key = font.key();
    if (const auto it = measured.constFind(key); it != measured.constEnd()) return *it;
    // The stacked marks that code page 1256 holds, the notes' own.
    const QString probe = QString::fromUtf8("لِلَّهِ رَبِّ حَقٌّ عَظِيمٍ الْعِقَابِ إِيَّاكَ نَعْبُدُ بِسْمِ");
    QTextLayout layout(probe, font);
    QTextOption rtl;
    rtl.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(rtl);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Wide enough that the probe stays on one line; the image takes its width from the natural
    // text width instead.
    line.setLineWidth(1e6);
    layout.endLayout();
    const double height = std::max(1.0, line.height());
    // Four line heights, with the text drawn one and a half down, leave room for marks that reach
    // outside the line's own box.
    const QSize size(int(line.naturalTextWidth()) + 8, int(height * 4));
    QImage ink(size, QImage::Format_Grayscale8);
    ink.fill(Qt::white);
    {
        QPainter p(&ink);
        p.setPen(Qt::black);
        layout.draw(&p, QPointF(4, height * 1.5));
    }
    int top = size.height(), bottom = -1;
    for (int y = 0; y < size.height(); ++y) {
        const uchar* row = ink.constScanLine(y);
        if (std::any_of(row, row + size.width(), [](uchar v) { return v < 160; })) {
            top = std::min(top, y);
            bottom = y;
        }
    }
    // One line's ink from its highest mark to its lowest: the next line's marks start a gap below.
    const double extent = bottom < 0 ? height : (bottom + 1) - top;
    const double gap = std::max(2.0, height / 10);
    // Height 16 with 22 rows of ink: the gap is 2, so 24 / 16 gives 150 percent.
    const int percent = std::clamp(int(std::ceil((extent + gap) / height * 100)), 100, 300);
    measured.insert(key, percent);
    return percent;
}

TextBox::TextBox(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setLayoutDirection(Qt::RightToLeft);
    QTextOption rtl = document()->defaultTextOption();
    rtl.setTextDirection(Qt::RightToLeft);
    rtl.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    document()->setDefaultTextOption(rtl);
    spaceAndAlign(document(), font());
}

void TextBox::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    // The percentage on the blocks was measured for the previous font.
    if (event->type() == QEvent::FontChange) spaceAndAlign(document(), font());
}

void TextBox::setPlainText(const QString& text) {
    QTextEdit::setPlainText(text);
    // New lines typed or pasted later take the format of the line they break.
    spaceAndAlign(document(), font());
}

bool TextBox::canInsertFromMimeData(const QMimeData* source) const {
    return source && source->hasText();
}

void TextBox::insertFromMimeData(const QMimeData* source) {
    // Inserting an empty text would still delete the selection.
    if (!source || !source->hasText() || source->text().isEmpty()) return;
    textCursor().insertText(source->text());
}

} // namespace tavorin
