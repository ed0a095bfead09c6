#include "reader/startup/keymode.h"

#include "reader/startup/keymode_core.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSysInfo>
#include <QTextEdit>
#ifdef _WIN32
#include <windows.h>
#endif

namespace tavorin {

namespace {
bool persian = false;

bool isTextBox(QObject* o) {
    if (qobject_cast<QLineEdit*>(o)) return true;
    // Text edits receive their keys on the edit itself; their viewport sits below it.
    return qobject_cast<QTextEdit*>(o) || qobject_cast<QPlainTextEdit*>(o);
}

// Replaces the key presses of the reader's text boxes by the Persian characters while Persian is on.
class PersianKeys : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!persian || sending_ || event->type() != QEvent::KeyPress || !isTextBox(watched))
            return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = persianText(*key);
        if (text == key->text()) return QObject::eventFilter(watched, event);
        QKeyEvent mapped(QEvent::KeyPress, key->key(), key->modifiers(), text, key->isAutoRepeat(),
                         key->count());
        sending_ = true;
        QCoreApplication::sendEvent(watched, &mapped);
        sending_ = false;
        return true;
    }

private:
    bool sending_ = false;
};

class ReaderKeyboard : public KeyboardLayouts {
public:
    std::string versionText() const override {
#ifdef _WIN32
        return "Windows " + QSysInfo::kernelVersion().toStdString();
#else
        return (QSysInfo::kernelType() + " " + QSysInfo::kernelVersion()).toStdString();
#endif
    }
    void activateLayout(unsigned number, unsigned flags) override {
        persian = number == 1025; // Arabic, which the 4.x family types Persian with
#ifdef _WIN32
        ActivateKeyboardLayout(reinterpret_cast<HKL>(static_cast<UINT_PTR>(number)), flags);
#endif
    }
    void loadLayout(std::string_view identifier, unsigned flags) override {
        persian = identifier == "00000429";
#ifdef _WIN32
        LoadKeyboardLayoutA(std::string(identifier).c_str(), flags);
        persian = false; // the system's layout types Persian itself
#endif
    }
};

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
    static ReaderKeyboard system;
    installFilter();
    return tavorin::keymode(system, request);
}

bool persianKeyboard() {
    return persian;
}

QString persianText(const QKeyEvent& event) {
    const QString text = event.text();
    if (!persian || text.size() != 1) return text;
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return text;
    const QChar c = text.at(0);
    if (c == QLatin1Char(' ')) return (event.modifiers() & Qt::ShiftModifier) ? QString(QChar(0x200C)) : text;
    if (c.unicode() > 0x7E) return text;
    const char32_t p = persianForUsCharacter(char(c.unicode()));
    if (!p) return text;
    return QString::fromUcs4(&p, 1);
}

} // namespace tavorin
