#pragma once
// `msgbox`: the reader's own modal message box (right to left, Persian buttons), usable from every
// window. Returns the code of the button clicked: 1 OK, 2 cancel, 3 abort, 4 retry, 5 ignore, 6 yes,
// 7 no.
//
//   msgbox(text, 16, caption)                 // stop icon, one button
//   msgbox(text, 4 + 32, caption, b1, b2)     // yes/no with own captions
//   msgbox(text, caption)                     // a caption in the type's place: type 0
//   msgbox({Arg(cp1256Text), Arg(16)})        // the arguments as the cores hold them (cp1256)
//
// An empty QString stands for a missing argument.

#include "reader/helpers/arg.h"

#include <QDialog>
#include <QFont>
#include <QString>
#include <vector>

class QPushButton;
class QLabel;

namespace tavorin {

class PathResolver;

// The box finds its icon pictures through the installation's resolver, which the application window
// lends while it exists; without one it shows none.
void setMsgBoxPictures(const PathResolver* paths);

int msgbox(const std::vector<Arg>& args);
int msgbox(const QString& text = QString(), int type = 0, const QString& caption = QString(),
           const QString& button1 = QString(), const QString& button2 = QString(),
           const QString& button3 = QString());
int msgbox(const QString& text, const QString& captionInTypePlace);

// The fonts the box draws and measures with (Tahoma 9 and Tahoma 11, or the system's substitutes).
QFont msgboxTextFont();
QFont msgboxCaptionFont();

struct MsgBox;

// The box's window; msgbox() makes one, runs it and returns its result.
class MsgBoxWindow : public QDialog {
    Q_OBJECT
public:
    explicit MsgBoxWindow(const MsgBox& box);

    // The buttons shown, first (left) to last.
    const std::vector<QPushButton*>& buttons() const { return buttons_; }
    QLabel* textArea() const { return text_; }
    QLabel* iconArea() const { return icon_; }

public slots:
    void reject() override; // Escape and the window's close request do nothing

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::vector<QPushButton*> buttons_;
    QLabel* text_ = nullptr;
    QLabel* icon_ = nullptr;
    int defaultButton_ = 0;
};

} // namespace tavorin
