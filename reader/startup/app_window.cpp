#include "reader/startup/app_window.h"

#include "reader/helpers/msgbox.h"
#include "reader/helpers/qt_text.h"
#include "reader/helpers/reading_look.h"
#include "reader/startup/trap.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <utility>

namespace tavorin {

namespace {
// The window made last, as instance() gives it. Each window remembers the one before it and puts
// it back when it goes.
AppWindow* theWindow = nullptr;

// A window manager takes a window off the screen within a few milliseconds of being asked.
constexpr int kIconifyWaitMs = 400;

// What a blocked form must not get. Mouse moves, painting and timers are not in the list, so it
// still draws itself.
bool isInputEvent(QEvent::Type t) {
    switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// Calls back when the watched widget is hidden.
class OnHide : public QObject {
public:
    explicit OnHide(std::function<void()> f) : f_(std::move(f)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        // The function is taken out of f_ before it is called, so it runs once even if the form is
        // hidden again, also from within the call.
        if (e->type() == QEvent::Hide && f_) std::exchange(f_, nullptr)();
        return false;
    }

private:
    std::function<void()> f_;
};

// Holds back a form's deferred deletion while KeepAlive scopes are open on it.
class Keeper : public QObject {
public:
    explicit Keeper(QWidget* form) : QObject(form), form_(form) {
        setObjectName(kName);
        form->installEventFilter(this);
    }
    static constexpr const char* kName = "tavorin-keep-alive";
    int holds = 0;
    bool deletionAsked = false;
    void release() {
        if (--holds > 0) return;
        if (deletionAsked) form_->deleteLater();
        deletionAsked = false;
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == form_ && e->type() == QEvent::DeferredDelete && holds > 0) {
            deletionAsked = true;
            // True stops the event before the form sees it, so the deletion does not happen now.
            return true;
        }
        return false;
    }

private:
    QWidget* form_;
};

// Presses only: the release that follows a press must not wipe a line that the press brought up.
bool clearsStatus(QEvent::Type t) {
    return t == QEvent::KeyPress || t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick;
}
} // namespace

AppWindow::AppWindow(SharedState& state, PathResolver& paths)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), state_(state), paths_(paths),
      previous_(theWindow) {
    theWindow = this;
    setMsgBoxPictures(&paths_);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(1024, 768);
    setAutoFillBackground(true);

    status_ = new QLabel(this);
    status_->setObjectName("statusMessage");
    status_->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    status_->setStyleSheet("QLabel { background: #ffffe1; color: black; border: 1px solid #808080;"
                           " padding: 2px 8px; }");
    status_->setAttribute(Qt::WA_TransparentForMouseEvents);
    status_->hide();

    // The next theme of the pages, wherever the reader's input is (a modal form too). A control that
    // takes every key for itself (the menu movie's page) gets the key as a press instead, which the
    // event filter takes.
    auto* theme = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), this);
    theme->setObjectName("nextTheme");
    connect(theme, &QShortcut::activated, this, &AppWindow::nextTheme);

    qApp->installEventFilter(this);
}

// Scopes on the same form share one Keeper and count up in it, so they can be nested. A null form
// is allowed and holds nothing.
KeepAlive::KeepAlive(QWidget* form) {
    if (!form) return;
    // Found by name: the class has no meta-object of its own for findChild to tell it by.
    auto* k = dynamic_cast<Keeper*>(form->findChild<QObject*>(Keeper::kName, Qt::FindDirectChildrenOnly));
    if (!k) k = new Keeper(form);
    ++k->holds;
    keeper_ = k;
}

KeepAlive::~KeepAlive() {
    // With nothing held the cast gives null and there is nothing to release.
    if (auto* k = dynamic_cast<Keeper*>(keeper_.data())) k->release();
}

bool escapeInside(const QWidget* form, QObject* watched, const QEvent* event) {
    if (event->type() != QEvent::KeyPress || static_cast<const QKeyEvent*>(event)->key() != Qt::Key_Escape)
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // Events also pass through objects that are not widgets; for these the answer is false.
    return w && (w == form || form->isAncestorOf(w));
}

bool holdInputDuringLoop(QObject* watched, QEvent* event, const std::function<void()>& onEscape) {
    if (!isInputEvent(event->type())) return false;
    // The press that ends a waiting notice; the application window takes it (and its release waits).
    if (AppWindow* app = AppWindow::instance(); app && app->noticeWaiting() && clearsStatus(event->type()))
        return false;
    // A box of its own (not a form of the application window) that the loop is waiting on.
    const QWidget* modal = QApplication::activeModalWidget();
    const auto* w = qobject_cast<QWidget*>(watched);
    if (modal && modal != AppWindow::instance() && w && w->window() == modal) return false;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        onEscape();
    return isInputEvent(event->type());
}

AppWindow::~AppWindow() {
    // Forms are children and die after this body; their destroyed() must not reach a half-gone window.
    for (const auto& form : forms_)
        if (form) form->disconnect(this);
    qApp->removeEventFilter(this);
    // When a newer window has taken over, theWindow is left alone.
    if (theWindow == this) {
        theWindow = previous_;
        setMsgBoxPictures(previous_ ? &previous_->paths() : nullptr);
    }
}

AppWindow* AppWindow::instance() {
    return theWindow;
}

void AppWindow::place(QWidget* form) {
    // Forms of the same kind already open (notepads) come to the front, and the new one opens offset
    // from them (down and to the left, as right-to-left windows cascade), so that all can be seen.
    std::vector<QPointer<QWidget>> kin;
    for (const auto& f : forms_)
        if (f && !f->isHidden() && !form->objectName().isEmpty() && f->objectName() == form->objectName())
            kin.push_back(f);
    for (const auto& f : kin) {
        forms_.erase(std::find(forms_.begin(), forms_.end(), f));
        forms_.push_back(f);
        f->raise();
    }
    form->setParent(this, Qt::Widget | Qt::FramelessWindowHint);
    form->setAttribute(Qt::WA_DeleteOnClose);
    const QSize s = form->size();
    QPoint at(std::max(0, (width() - s.width()) / 2), std::max(0, (height() - s.height()) / 2));
    constexpr int kStep = 32;
    const auto taken = [&](QPoint p) {
        return std::any_of(kin.begin(), kin.end(), [&](const auto& f) { return f->pos() == p; });
    };
    for (int i = 0; i < 12 && taken(at); ++i) {
        at += QPoint(-kStep, kStep);
        if (at.x() < 0 || at.y() + s.height() > height()) at = QPoint(std::max(0, width() - s.width()), 0);
    }
    form->move(at);
    forms_.emplace_back(form);
    connect(form, &QObject::destroyed, this, [this, form] { forget(form); });
    form->show();
    form->raise();
    status_->raise();
    form->activateWindow();
    form->setFocus();
    emit formsChanged();
}

void AppWindow::openModeless(QWidget* form) {
    place(form);
}

// Returns the dialog's result, or the property "result" of any other form, which is 0 when it was
// not set. The form is deleted afterwards, so callers must not keep using it.
int AppWindow::openModal(QWidget* form) {
    if (quitting()) {
        form->deleteLater();
        return 0;
    }
    QPointer<QWidget> alive(form);
    // Entered before the form is shown, so that input elsewhere is blocked from the start.
    modal_.emplace_back(form);
    int result = 0;
    QEventLoop loop;
    place(form);
    // A form is over when it is hidden: close() and QDialog::done() both hide it first.
    OnHide watch([&] {
        if (auto* d = qobject_cast<QDialog*>(form))
            result = d->result();
        else
            result = form->property("result").toInt();
        loop.quit();
    });
    // Installed after place(), where changing the parent may hide the form and would end the wait
    // too early.
    form->installEventFilter(&watch);
    // Covers a form that is deleted without being hidden first.
    connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
    // A form that closed itself while being shown sends no further hide event, and the loop would
    // not end.
    if (!form->isHidden()) loop.exec();
    if (alive) {
        form->removeEventFilter(&watch);
        // A dialog may only have been hidden by done(); this makes sure that it goes.
        if (!form->testAttribute(Qt::WA_DeleteOnClose) || form->isHidden()) form->deleteLater();
    }
    modal_.erase(std::remove_if(modal_.begin(), modal_.end(), [&](auto& p) { return !p || p == alive; }),
                 modal_.end());
    activateFront();
    return result;
}

std::vector<QWidget*> AppWindow::forms() const {
    std::vector<QWidget*> out;
    // isHidden() asks whether the form itself was hidden, so forms still count while the whole
    // window is not on screen.
    for (auto& f : forms_)
        if (f && !f->isHidden()) out.push_back(f);
    return out;
}

QWidget* AppWindow::activeForm() const {
    const auto all = forms();
    return all.empty() ? nullptr : all.back();
}

void AppWindow::closeAllForms() {
    // A copy, because closing can lead to forget(), which changes forms_. The front form closes
    // first.
    auto all = forms_;
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (*it) (*it)->close();
}

void AppWindow::closeAllFormsAndWait(int ms) {
    closeAllForms();
    QElapsedTimer t;
    t.start();
    QTimer tick; // wakes the wait when nothing else happens
    // Without it the wait for events could sleep past the limit; with it the time is checked about
    // every 50 ms.
    tick.start(50);
    while (!forms().empty() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void AppWindow::forget(QWidget* form) {
    forms_.erase(std::remove_if(forms_.begin(), forms_.end(),
                                [form](auto& p) { return p.isNull() || p.data() == form; }),
                 forms_.end());
    QMetaObject::invokeMethod(
        this,
        [this] {
            activateFront();
            emit formsChanged();
        },
        Qt::QueuedConnection);
}

void AppWindow::activateFront() {
    if (QWidget* front = activeForm()) {
        front->raise();
        status_->raise();
        front->setFocus();
    }
}

void AppWindow::bringToFront(QObject* clicked) {
    auto* w = qobject_cast<QWidget*>(clicked);
    while (w && w->parentWidget() != this)
        w = w->parentWidget();
    const auto it = std::find(forms_.begin(), forms_.end(), w);
    if (!w || it == forms_.end() || w == activeForm()) return;
    // The forms are kept in the order they were last active: the one behind a closing form is next.
    QPointer<QWidget> form = w;
    forms_.erase(it);
    forms_.emplace_back(form);
    form->raise();
    status_->raise();
    emit formsChanged();
    // A click on something that takes no focus (a picture, a hot spot) still makes the form active.
    QTimer::singleShot(0, form, [form] {
        QWidget* focus = QApplication::focusWidget();
        if (form && focus != form && !form->isAncestorOf(focus)) form->setFocus(Qt::MouseFocusReason);
    });
}

void AppWindow::minimize() {
    showMinimized();
    // Without a window manager nothing takes the window off the screen, yet the HTML views of a
    // minimised window stop drawing: a window still shown a moment later is shown normally again.
    QTimer::singleShot(kIconifyWaitMs, this, [this] { unminimizeIfShown(); });
}

void AppWindow::unminimizeIfShown() {
    if ((windowState() & Qt::WindowMinimized) && windowHandle() && windowHandle()->isExposed())
        setWindowState(windowState() & ~Qt::WindowMinimized);
}

void AppWindow::nextTheme() {
    showStatus(ui("رنگ صفحه: ") + ReadingLooks::instance().cycleTheme());
}

bool AppWindow::hidden(const QWidget* form) const {
    if (isMinimized()) return true;
    const auto all = forms();
    auto it = std::find(all.begin(), all.end(), form);
    if (it == all.end()) return false;
    const QRect area = form->geometry();
    return std::any_of(it + 1, all.end(),
                       [&](const QWidget* above) { return above->geometry().contains(area); });
}

void AppWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) emit formsChanged();
}

void AppWindow::showStatus(const QString& text) {
    const QString line = QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace('\n', ' ');
    status_->setText(line);
    const QWidget* form = activeForm();
    const QRect area = form ? form->property(kStatusArea).toRect() : QRect();
    if (area.isValid()) {
        // The front form's free area; a long line wraps within it.
        status_->setWordWrap(true);
        status_->setMinimumSize(0, 0);
        status_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        status_->setGeometry(QRect(form->mapTo(this, area.topLeft()), area.size()));
    } else {
        status_->setWordWrap(false);
        status_->setFixedWidth(width());
        status_->adjustSize();
        status_->setFixedWidth(width());
        status_->move(0, height() - status_->height());
    }
    status_->show();
    status_->raise();
}

void AppWindow::clearStatus() {
    status_->clear();
    status_->hide();
}

QString AppWindow::statusText() const {
    return status_->isHidden() ? QString() : status_->text();
}

void AppWindow::showNoticeAndWait(const QString& text) {
    showStatus(text);
    QEventLoop loop;
    // Cleared by eventFilter() when a key or click arrives, which is what ends the loop below.
    waitingForInput_ = true;
    auto conn = connect(qApp, &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    // The event filter clears the line on the next key press or click; poll that cheaply.
    while (waitingForInput_ && !quitting())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    disconnect(conn);
    waitingForInput_ = false;
    clearStatus();
}

void AppWindow::setBackground(const QPixmap& picture) {
    background_ = picture;
    update();
}

void AppWindow::setBackgroundColour(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
}

void AppWindow::paintEvent(QPaintEvent*) {
    if (background_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(0, 0, background_);
}

void AppWindow::resizeEvent(QResizeEvent*) {
    // Lays the line out again for the new width and the new bottom edge.
    if (!status_->isHidden()) showStatus(status_->text());
}

void AppWindow::closeEvent(QCloseEvent* event) {
    // The system's close request (window manager, session end) ends the reader like Alt+F4.
    event->ignore();
    quit_all();
}

// Only the modal form opened last counts: forms under it, earlier modal ones included, get no
// input until it is over.
bool AppWindow::blockedByModal(QObject* receiver) const {
    if (modal_.empty() || !modal_.back()) return false;
    auto* w = qobject_cast<QWidget*>(receiver);
    if (!w) return false;
    // Boxes and other top-level windows of their own (message boxes, the splash) are never blocked.
    if (w->window() != this) return false;
    return !(w == modal_.back() || modal_.back()->isAncestorOf(w));
}

bool AppWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (t == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_F4 && (k->modifiers() & Qt::AltModifier)) {
            quit_all();
            return true;
        }
        const Qt::KeyboardModifiers held =
            k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
        if (k->key() == Qt::Key_T && held == (Qt::ControlModifier | Qt::ShiftModifier) &&
            watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
            nextTheme();
            return true;
        }
    }
    if (clearsStatus(t) && watched->isWidgetType()) {
        if (!status_->isHidden()) clearStatus();
        if (waitingForInput_) {
            waitingForInput_ = false;
            return true; // the key or click that ends a notice does nothing else
        }
    }
    if (isInputEvent(t) && blockedByModal(watched)) return true;
    if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick) bringToFront(watched);
    return QObject::eventFilter(watched, event);
}

} // namespace tavorin
