#include "reader/startup/keymode.h"

#include "reader/helpers/qt_text.h"
#include "reader/startup/app_window.h"
#include "reader/startup/keymode_core.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSysInfo>
#include <QTextEdit>

namespace tavorin {

namespace {
bool persian = false;
// The reader types Persian itself where the system has no Persian layout for it (not on Windows).
#ifdef _WIN32
constexpr bool kInProgramLayout = false;
#else
constexpr bool kInProgramLayout = true;
#endif

bool isTextBox(QObject* o) {
    if (qobject_cast<QLineEdit*>(o)) return true;
    // Text edits receive their keys on the edit itself; their viewport sits below it.
    return qobject_cast<QTextEdit*>(o) || qobject_cast<QPlainTextEdit*>(o);
}

// The system's own dialogs (files, printing, fonts, colours) keep the system's layout.
bool inSystemDialog(QObject* o) {
    for (; o; o = o->parent())
        for (const char* dialog : {"QFileDialog", "QAbstractPrintDialog", "QPageSetupDialog",
                                   "QPrintPreviewDialog", "QFontDialog", "QColorDialog"})
            if (o->inherits(dialog)) return true;
    return false;
}

LayoutSwitchChord::Key chordKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
        return LayoutSwitchChord::Key::Shift;
    case Qt::Key_Alt:
    case Qt::Key_Meta: // X11 names the Alt key Meta while Shift is down
        return LayoutSwitchChord::Key::Alt;
    case Qt::Key_Control:
        return LayoutSwitchChord::Key::Control;
    default:
        return LayoutSwitchChord::Key::Other;
    }
}

void announceLayout() {
    if (AppWindow* app = AppWindow::instance())
        app->showStatus(ui(persian ? "صفحه کليد: فارسي" : "صفحه کليد: سيستم"));
}

// Replaces the key presses of the reader's text boxes by the Persian characters while Persian is on,
// and switches between Persian and the system's layout on Alt+Shift or Ctrl+Shift.
class PersianKeys : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (sending_) return QObject::eventFilter(watched, event);
        switchOnChord(event);
        if (!persian || event->type() != QEvent::KeyPress || !isTextBox(watched) || inSystemDialog(watched))
            return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = persianText(*key);
        if (text == key->text()) return QObject::eventFilter(watched, event);
        QKeyEvent mapped(QEvent::KeyPress, key->key(), key->modifiers(), key->nativeScanCode(),
                         key->nativeVirtualKey(), key->nativeModifiers(), text, key->isAutoRepeat(),
                         key->count());
        sending_ = true;
        QCoreApplication::sendEvent(watched, &mapped);
        sending_ = false;
        return true;
    }

private:
    void switchOnChord(QEvent* event) {
        if (!kInProgramLayout) return;
        switch (event->type()) {
        // A key that a shortcut takes (Ctrl+Shift+T) comes as an override only, never as a press.
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
                chord_.press(chordKey(static_cast<QKeyEvent*>(event)->key()));
            break;
        case QEvent::KeyRelease:
            if (!static_cast<QKeyEvent*>(event)->isAutoRepeat() &&
                chord_.release(chordKey(static_cast<QKeyEvent*>(event)->key()))) {
                persian = !persian;
                announceLayout();
            }
            break;
        case QEvent::MouseButtonPress:
            chord_.press(LayoutSwitchChord::Key::Other);
            break;
        default:
            break;
        }
    }
    bool sending_ = false;
    LayoutSwitchChord chord_;
};

// The position of the key pressed: its scan code (set 1, the Linux input code), 0 when unknown (a key
// press made up by a program, or a platform that does not tell).
unsigned keyPosition(const QKeyEvent& event) {
    const quint32 native = event.nativeScanCode();
#ifdef _WIN32
    return native & 0xFF;
#else
    // X11 and Wayland number keys by their input code plus 8.
    const QString platform = QGuiApplication::platformName();
    if ((platform == "xcb" || platform.startsWith("wayland")) && native > 8) return native - 8;
    return 0;
#endif
}

bool arabicScript(char16_t c) {
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// AltGr (the third level): X11 reports it as modifier 5.
bool thirdLevel(const QKeyEvent& event) {
#ifdef _WIN32
    return false; // Windows reports AltGr as Ctrl+Alt
#else
    return (event.modifiers() & Qt::GroupSwitchModifier) || (event.nativeModifiers() & 0x80);
#endif
}

#ifdef _WIN32
// The system's Persian layout types Persian itself: the text boxes map nothing.
KeyboardLayouts& readerKeyboard() {
    return systemKeyboardLayouts();
}
#else
class ReaderKeyboard : public KeyboardLayouts {
public:
    std::string versionText() const override {
        return (QSysInfo::kernelType() + " " + QSysInfo::kernelVersion()).toStdString();
    }
    void activateLayout(unsigned number, unsigned) override {
        persian = number == 1025; // Arabic, which the 4.x family types Persian with
    }
    void loadLayout(std::string_view identifier, unsigned) override { persian = identifier == "00000429"; }
};

KeyboardLayouts& readerKeyboard() {
    static ReaderKeyboard keyboard;
    return keyboard;
}
#endif

void installFilter() {
    static PersianKeys* filter = nullptr;
    if (!filter && qApp) {
        filter = new PersianKeys;
        filter->setParent(qApp);
        qApp->installEventFilter(filter);
    }
}
} // namespace

bool keymode(const Arg& request) {
    installFilter();
    return tavorin::keymode(readerKeyboard(), request);
}

bool persianKeyboard() {
    return persian;
}

QString persianText(const QKeyEvent& event) {
    const QString text = event.text();
    if (!persian || text.size() != 1) return text;
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return text;
    const QChar c = text.at(0);
    // Control characters, the third level, and what a Persian or Arabic desktop layout types itself.
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || thirdLevel(event) || arabicScript(c.unicode()))
        return text;
    char32_t p = 0;
    if (const unsigned position = keyPosition(event)) {
        p = persianForKey(position, event.modifiers() & Qt::ShiftModifier);
    } else if (c.unicode() <= 0x7E) {
        // Without the position: the US character stands for it.
        if (c == QLatin1Char(' '))
            return (event.modifiers() & Qt::ShiftModifier) ? QString(QChar(0x200C)) : text;
        p = persianForUsCharacter(char(c.unicode()));
    }
    if (!p) return text;
    return QString::fromUcs4(&p, 1);
}

} // namespace tavorin
