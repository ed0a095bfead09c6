#pragma once
// The reader's multi-line edit box (the notepad's notes, the text window): plain text read right to
// left, every line from the right edge whatever it opens with, as a right-to-left edit box of the
// system shows it; lines spaced so that the stacked marks of vowelled Arabic never touch the next
// line; and a paste with nothing to paste does nothing (the toolkit's own paste ends the program when
// no program owns the clipboard or the selection).

#include <QFont>
#include <QTextEdit>

class QMimeData;

namespace tavorin {

// The line height, in percent of the font's own, at which vowelled lines in that font keep clear of
// each other: measured from the ink of stacked marks (shadda with a vowel above, tanwin, kasra below)
// as the font draws them, with a gap of a tenth of a line (at least two pixels); never below 100.
int vowelledLineHeight(const QFont& font);

class TextBox : public QTextEdit {
public:
    explicit TextBox(QWidget* parent = nullptr);
    // Replaces the text; the lines keep their spacing and direction.
    void setPlainText(const QString& text);

protected:
    void changeEvent(QEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

} // namespace tavorin
