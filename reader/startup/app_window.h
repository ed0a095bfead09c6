#pragma once
// The application window: the one frameless top-level window (1024x768) that hosts every reader form.
//
// Forms are ordinary QWidgets (a QDialog works too). Opened here they become frameless child widgets of
// the application window, centred in it, in front of the forms opened before them. A click into a form
// (or a control in it) brings it to the front and makes it the active form, unless a modal form is
// open. When a form closes it is deleted (Qt::WA_DeleteOnClose) and the form that was active before
// it becomes active again.
//
//   auto* w = new MainLib;                      // any QWidget subclass
//   AppWindow::instance()->openModeless(w);     // returns at once
//   int r = AppWindow::instance()->openModal(w);// nested event loop until w closes; input to the other
//                                               // forms is blocked meanwhile. The result is the
//                                               // QDialog's result(), or the form's "result" property.
//   AppWindow::instance()->minimize();          // minimises the reader with all its forms
//
// Transient status message (a one-line overlay at the bottom edge of the application window, or over
// the area the front form names in its property kStatusArea, a QRect in its own coordinates):
//   AppWindow::instance()->showStatus(text);    // shows without waiting, replacing the previous one
//   AppWindow::instance()->clearStatus();       // explicitly; the next key press or click anywhere in
//                                               // the reader clears it as well
//   AppWindow::instance()->showNoticeAndWait(t);// the same line, but waits for that key press or click
//
// The process-wide variables and the path resolver of the reader:
//   AppWindow::instance()->state().booklink, AppWindow::instance()->paths().find("back.jpg")

#include "reader/platform/paths.h"
#include "reader/startup/guard.h"
#include "reader/startup/state.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;

namespace tavorin {

// What every reader form is: named (its log name and the tests find it by it), titled, right to left,
// with tool tips shown whether or not it is active.
inline void setUpForm(QWidget* form, const char* name, const QString& title) {
    form->setObjectName(name);
    form->setWindowTitle(title);
    form->setLayoutDirection(Qt::RightToLeft);
    form->setAttribute(Qt::WA_AlwaysShowToolTips);
}

// The property of a form that names the area, free of controls, where the status message shows while
// the form is in front.
inline constexpr const char* kStatusArea = "statusArea";

class AppWindow : public QWidget {
    Q_OBJECT
public:
    AppWindow(SharedState& state, PathResolver& paths);
    ~AppWindow() override;

    // The one instance (nullptr before it is made).
    static AppWindow* instance();

    SharedState& state() { return state_; }
    PathResolver& paths() { return paths_; }

    void openModeless(QWidget* form);
    int openModal(QWidget* form);
    // Forms open now, oldest first.
    std::vector<QWidget*> forms() const;
    // The active form, in front (nullptr when none is open).
    QWidget* activeForm() const;
    // Closes every form, newest first.
    void closeAllForms();
    // The same, then waits (at most ms) for forms that put their closing off until a routine of theirs
    // has ended (pages being made for the printer); for the end of the reader.
    void closeAllFormsAndWait(int ms);

    void minimize();
    // The pages' next theme (Ctrl+Shift+T), said on the status line.
    void nextTheme();

    void showStatus(const QString& text);
    void clearStatus();
    QString statusText() const;
    void showNoticeAndWait(const QString& text);
    // A notice of showNoticeAndWait is waiting for its key or click.
    bool noticeWaiting() const { return waitingForInput_; }

    // The background picture painted behind the forms; a null pixmap leaves the background colour.
    void setBackground(const QPixmap& picture);
    void setBackgroundColour(const QColor& colour);

    // Whether the other forms open in front of the form hide it whole, or the reader is minimised (a
    // reader not yet shown hides nothing: the menu movie loads behind the splash).
    bool hidden(const QWidget* form) const;

signals:
    // A form opened, closed or came to the front, or the reader was minimised or restored.
    void formsChanged();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void place(QWidget* form);
    void forget(QWidget* form);
    void activateFront();
    void bringToFront(QObject* clicked);
    bool blockedByModal(QObject* receiver) const;
    void unminimizeIfShown();

    SharedState& state_;
    PathResolver& paths_;
    QPixmap background_;
    QLabel* status_ = nullptr;
    std::vector<QPointer<QWidget>> forms_;
    std::vector<QPointer<QWidget>> modal_;
    bool waitingForInput_ = false;
    AppWindow* previous_ = nullptr; // the instance before this one (tests make more than one)
};

// For a form's filter over the whole application: an Escape key press that reaches the form or a
// widget inside it (an HTML view inside takes the keys that reach it, so the form's own key handler
// would not see them).
bool escapeInside(const QWidget* form, QObject* watched, const QEvent* event);

// Held by a routine of a form that waits in a nested event loop (a dialog's exec(), a message box):
// the form may close meanwhile (Alt+F4, the reader ending), but it is deleted only once the routine
// has ended, so that neither the routine nor a dialog on its stack is left with a deleted form.
class KeepAlive {
public:
    explicit KeepAlive(QWidget* form);
    ~KeepAlive();
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    QPointer<QObject> keeper_;
};

// For an event filter while a long loop runs on the one thread: Escape runs onEscape, every other key
// and mouse input waits (true: the event is taken); anything else passes (false). A question or a
// notice raised inside the loop (the trap's, a message box) takes its answer all the same.
bool holdInputDuringLoop(QObject* watched, QEvent* event, const std::function<void()>& onEscape);

// Makes a form of the reader's state and paths under the trap (its routine "NAME.LOAD") and opens it
// modeless; the form, or nullptr when there is no application window or the making failed.
template <class Form> Form* openModelessForm(std::string_view name) {
    AppWindow* app = AppWindow::instance();
    if (!app) return nullptr;
    Form* w = nullptr;
    if (!guard(routineName(name, "Load"), [&] { w = new Form(app->state(), app->paths()); })) return nullptr;
    app->openModeless(w);
    return w;
}

} // namespace tavorin
