#include "reader/startup/app_window.h"
#include "reader/startup/trap.h"
#include "reader/startup/window_test_support.h"

#include <QLineEdit>
#include <QPointer>
#include <csignal>

using namespace tavorin;

// A process of its own: quit_all leaves the event loops for good.
class ShutdownTest : public QObject {
    Q_OBJECT
private slots:
    // The system shutting down asks the reader to end: its forms close as on Alt+F4.
    void theTerminationSignalRunsQuitAll() {
        tavorin::test::ScratchDir dir;
        SharedState state;
        PathResolver paths{dir.path()};
        AppWindow app(state, paths);
        QPointer<QLineEdit> form = new QLineEdit;
        app.openModeless(form);
        quitOnTerminationRequest();
        std::raise(SIGTERM);
        QTRY_VERIFY(quitting());
        QTRY_VERIFY(form.isNull());
    }
};

TAVORIN_WINDOW_TEST_MAIN(ShutdownTest)
#include "shutdown_test.moc"
