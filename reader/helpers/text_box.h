#pragma once
// The reader's multi-line edit box (the notepad's notes, the text window): plain text read right to
// left, every line from the right edge whatever it opens with, as a right-to-left edit box of the
// system shows it; lines spaced so that the stacked marks of vowelled Arabic never touch the next
// line; and a paste with nothing to paste does nothing (the toolkit's own paste ends the program when
// no program owns the clipboard or the selection).

#include <QTextEdit>

class QMimeData;

namespace tavorin {

// Line height of the boxes and of the printed notes, in percent of the font's: the marks above and
// below a line of vowelled Quran text reach this far.
inline constexpr int kVowelledLineHeight = 160;

class TextBox : public QTextEdit {
public:
    explicit TextBox(QWidget* parent = nullptr);
    // Replaces the text; the lines keep their spacing and direction.
    void setPlainText(const QString& text);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

} // namespace tavorin
