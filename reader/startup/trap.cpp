#include "reader/startup/trap.h"

#include "reader/helpers/qt_text.h"
#include "reader/startup/app_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSocketNotifier>
#include <cstdio>
#ifndef _WIN32
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tavorin {

namespace {
bool quitRequested = false;
std::string tableInUse;
std::function<bool()> printerReady;
std::function<void(bool)> printerOutput;

TrapNext next(TrapThen then) {
    switch (then) {
    case TrapThen::retry:
        return TrapNext::Retry;
    case TrapThen::end:
        return TrapNext::End;
    default:
        return TrapNext::GoOn;
    }
}

// As the system's box: a Yes/No question must be answered with one of its buttons, and takes neither
// Escape nor a close request (either would otherwise answer No, and No ends the reader).
class SystemBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void closeEvent(QCloseEvent* e) override {
        if (question()) return e->ignore();
        QMessageBox::closeEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (question() && e->key() == Qt::Key_Escape) return e->accept();
        QMessageBox::keyPressEvent(e);
    }

private:
    bool question() const { return standardButtons().testFlag(QMessageBox::No); }
};

// The system message box (not the reader's own): right to left, on top of the reader.
int systemBox(QMessageBox::Icon icon, const TrapAction& a, QMessageBox::StandardButtons buttons,
              QMessageBox::StandardButton defaultButton) {
    SystemBox box(icon, toQ(a.caption), toQ(a.text).replace(QLatin1Char('\r'), QLatin1Char('\n')), buttons,
                  AppWindow::instance());
    box.setObjectName("trapBox");
    box.setLayoutDirection(Qt::RightToLeft);
    box.setDefaultButton(defaultButton);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec();
}
} // namespace

void installTrap() {
    setTrapHandler(&trap);
}
void setTableInUse(std::string fullPath) {
    tableInUse = std::move(fullPath);
}
void setPrinterReadyProbe(std::function<bool()> probe) {
    printerReady = std::move(probe);
}
void setPrinterOutputSwitch(std::function<void(bool)> onOff) {
    printerOutput = std::move(onOff);
}

TrapNext trap(const CaughtError& error, std::string_view routine, int line, RetryPolicy& retries) {
    AppWindow* app = AppWindow::instance();
    if (!app) {
        std::fprintf(stderr, "error %d in %.*s line %d: %s\n", error.code, int(routine.size()),
                     routine.data(), line, cp1256::toUtf8(error.message).c_str());
        return TrapNext::GoOn;
    }
    TrapEvent event;
    event.code = error.code;
    event.routine = std::string(routine);
    event.line = line;
    event.message = error.message;
    event.tablePath = tableInUse;
    event.printerReady = error.code == errc::PrinterNotReady && printerReady && printerReady();
    const TrapReport report = trapCore(event, app->state(), app->paths());
    if (!report.logged)
        std::fprintf(stderr, "%s (not logged: %s)\n", cp1256::toUtf8(report.line).c_str(),
                     report.logError.c_str());

    const TrapAction& a = report.action;
    bool yes = true;
    switch (a.shows) {
    case TrapShows::nothing:
        break;
    case TrapShows::stopBox:
        systemBox(QMessageBox::Critical, a, QMessageBox::Ok, QMessageBox::Ok);
        break;
    case TrapShows::noticeUntilKey: {
        // The table's path reads left to right inside the notice.
        QString notice = toQ(a.text);
        const QString table = toQ(event.tablePath);
        if (!table.isEmpty()) notice.replace(table, QChar(0x200E) + table + QChar(0x200E));
        app->showNoticeAndWait(keepMarkedPathsLeftToRight(notice));
        break;
    } break;
    case TrapShows::transientNotice:
        app->showStatus(toQ(a.text));
        break;
    case TrapShows::question:
        if (a.printerOff && printerOutput) printerOutput(false);
        yes = systemBox(QMessageBox::Warning, a, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
              QMessageBox::Yes;
        if (a.printerOff && printerOutput) printerOutput(true);
        // The reader was asked to end while the question was up (Alt+F4, the session's end): that
        // ending goes on, closing the forms; it is no answer of No.
        if (quitting()) return TrapNext::GoOn;
        break;
    }
    return next(retries.decide(a, yes, app->state()));
}

// The flag goes up before the forms close, so a nested call made while they close returns at once.
void quit_all() {
    if (quitRequested) return;
    quitRequested = true;
    if (auto* w = AppWindow::instance()) w->closeAllForms();
    QCoreApplication::exit(0);
}

bool quitting() {
    return quitRequested;
}

#ifndef _WIN32
namespace {
int signalPipe[2] = {-1, -1};
} // namespace

void quitOnTerminationRequest() {
    // A second call finds the pair already made and does nothing; the notifier needs an existing
    // application as its parent.
    if (signalPipe[0] >= 0 || !qApp) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        // Takes the waiting byte out, since the notifier would keep firing while it stayed unread.
        // quit_all runs here, in the event loop, because Qt's calls are not allowed inside a
        // signal handler.
        char c;
        [[maybe_unused]] const auto n = ::read(signalPipe[1], &c, 1);
        quit_all();
    });
    installTerminationHandler(signalPipe[0]);
}
#else
// Windows delivers the session's end to the application window as a close request.
void quitOnTerminationRequest() {}
#endif

} // namespace tavorin
