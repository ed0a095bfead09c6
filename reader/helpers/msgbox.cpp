/*
 * Shows a modal message box and returns the code of the button clicked. msgbox turns its arguments
 * into a MsgBox through prepareMsgBox; MsgBoxWindow then measures the text with QtMetrics, has
 * layoutMsgBox work out sizes and places, and builds its labels and buttons from the result. Each
 * button ends exec() with its own code, while Escape and close requests are swallowed.
 */
#include "reader/helpers/msgbox.h"

#include "reader/helpers/hot_spot.h"
#include "reader/helpers/msgbox_core.h"
#include "reader/helpers/qt_text.h"
#include "reader/platform/paths.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace tavorin {

namespace {
// Measures with the font the window sets on itself, so the widths the layout counts on match what
// is drawn.
class QtMetrics : public MsgBoxMetrics {
public:
    QtMetrics() : text_(msgboxTextFont()), caption_(msgboxCaptionFont()) {}
    int textWidth(std::string_view line) const override { return text_.horizontalAdvance(toQ(line)); }
    int charHeight() const override { return text_.height(); }
    int captionWidth(std::string_view c) const override { return caption_.horizontalAdvance(toQ(c)); }

private:
    QFontMetrics text_, caption_;
};

QRect toRect(const layout::Rect& r) {
    return QRect(r.x, r.y, r.w, r.h);
}

// A default Arg marks a missing argument, for which prepareMsgBox puts in its default.
Arg arg(const QString& s) {
    return s.isEmpty() ? Arg() : Arg(fromQ(s));
}

// Borrowed and shared by all boxes: it must be set back to nullptr before the resolver is
// destroyed, or picture() would follow a dangling pointer.
const PathResolver* pictures = nullptr;

QPixmap picture(const std::string& name) {
    if (name.empty() || !pictures) return {};
    const auto found = pictures->find(name);
    return found ? loadPictureFile(*found) : QPixmap();
}
} // namespace

void setMsgBoxPictures(const PathResolver* paths) {
    pictures = paths;
}

QFont msgboxTextFont() {
    QFont f("Tahoma");
    f.setPointSize(9);
    return f;
}

QFont msgboxCaptionFont() {
    QFont f("Tahoma");
    f.setPointSize(11);
    return f;
}

MsgBoxWindow::MsgBoxWindow(const MsgBox& box)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint |
                           Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName("msgbox");
    setModal(true);
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(toQ(box.caption));
    setWindowIcon(QApplication::windowIcon());
    setFont(msgboxTextFont());

    const MsgBoxLayout l = layoutMsgBox(box, QtMetrics());
    setFixedSize(l.width, l.height);

    text_ = new QLabel(this);
    text_->setObjectName("text");
    QStringList lines;
    for (const auto& line : box.lines)
        lines << toQ(line);
    text_->setText(keepMarkedPathsLeftToRight(lines.join('\n')));
    // Keeps anything in the message that looks like markup from being interpreted.
    text_->setTextFormat(Qt::PlainText);
    // In a right-to-left widget Qt mirrors AlignRight to the left; AlignAbsolute prevents that.
    text_->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignTop);
    text_->setLayoutDirection(Qt::RightToLeft);
    text_->setStyleSheet("QLabel { color: black; background: transparent; }");
    text_->setGeometry(toRect(l.text));
    // The text area reaches 8 pixels under the icon: keep the text clear of it, as an edit box's own
    // inner margin does.
    text_->setContentsMargins(0, 0, 10, 0);

    icon_ = new QLabel(this);
    icon_->setObjectName("icon");
    icon_->setGeometry(toRect(l.icon));
    const QPixmap pic = picture(box.picture);
    if (!pic.isNull()) {
        // 32 x 32 on the screen, at the picture's own sharpness.
        QPixmap icon = pic.scaled(QSize(32, 32) * pic.devicePixelRatio(), Qt::IgnoreAspectRatio,
                                  Qt::SmoothTransformation);
        // At a ratio of 2 the pixmap is 64 by 64 pixels, and setting the ratio makes it cover 32
        // by 32.
        icon.setDevicePixelRatio(pic.devicePixelRatio());
        icon_->setPixmap(icon);
    }
    icon_->setVisible(l.iconVisible);

    for (int i = 0; i < l.buttonsVisible && i < int(box.buttons.size()); ++i) {
        auto* b = new QPushButton(toQ(box.buttons[i].caption), this);
        b->setObjectName(QString("button%1").arg(i + 1));
        b->setGeometry(toRect(l.buttons[i]));
        // Enter presses the button that has the focus, wherever Tab has moved it.
        b->setAutoDefault(true);
        const int code = box.buttons[i].code;
        connect(b, &QPushButton::clicked, this, [this, code] { done(code); });
        buttons_.push_back(b);
    }
    // Clamped to the buttons made: index 2 with a single button becomes 0. Without buttons it is
    // -1, which the tests on defaultButton_ leave out.
    defaultButton_ = std::min(box.defaultButton, int(buttons_.size()) - 1);
    if (defaultButton_ >= 0) buttons_[defaultButton_]->setDefault(true);

    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->availableGeometry();
        move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
    }
}

// QDialog calls this on Escape; doing nothing keeps the box open until a button calls done().
void MsgBoxWindow::reject() {}

void MsgBoxWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void MsgBoxWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (defaultButton_ >= 0) buttons_[defaultButton_]->setFocus(Qt::TabFocusReason);
}

// exec() runs a nested event loop, so a QApplication must exist and other events are still handled
// while the caller waits.
int msgbox(const std::vector<Arg>& args) {
    const MsgBox box = prepareMsgBox(args);
    if (box.bell) QApplication::beep();
    MsgBoxWindow window(box);
    return window.exec();
}

int msgbox(const QString& text, int type, const QString& caption, const QString& button1,
           const QString& button2, const QString& button3) {
    // Places count: an empty caption still fills the third place, so the button captions stay in
    // theirs.
    return msgbox({arg(text), Arg(type), arg(caption), arg(button1), arg(button2), arg(button3)});
}

int msgbox(const QString& text, const QString& captionInTypePlace) {
    return msgbox({arg(text), arg(captionInTypePlace)});
}

} // namespace tavorin
