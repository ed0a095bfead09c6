#include "reader/startup/app_window.h"
#include "reader/startup/trap.h"
#include "reader/startup/window_test_support.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <csignal>

using namespace tavorin;

// quit_all leaves the event loops for good: each case runs in a process of its own (one ctest entry
// per case).
class ShutdownTest : public QObject, tavorin::test::AppFixture {
    Q_OBJECT
    static inline int ended = -1;

    // The application window with one form in it.
    QPointer<QLineEdit> openForm() {
        app = new AppWindow(state, paths);
        QPointer<QLineEdit> form = new QLineEdit;
        app->openModeless(form);
        return form;
    }

private slots:
    // The system shutting down asks the reader to end: its forms close as on Alt+F4.
    void theTerminationSignalRunsQuitAll() {
        const auto form = openForm();
        quitOnTerminationRequest();
        std::raise(SIGTERM);
        QTRY_VERIFY(quitting());
        QTRY_VERIFY(form.isNull());
    }

    // Alt+F4 while the trap's question is up ends the reader as Alt+F4 does anywhere: the forms
    // close and the loops end; it is not taken for the answer No, which ends the process on the spot.
    void theQuestionGivesWayToTheQuit() {
        const auto form = openForm();
        installTrap();
        setEndHandler([](int status) { ended = status; });
        tavorin::test::whenModal<QMessageBox>(
            [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_F4, Qt::AltModifier); });
        QVERIFY(!guard("OFFICE", [] { throw ReaderError(1002, "cannot write"); }));
        QVERIFY(quitting());
        QCOMPARE(ended, -1);
        QTRY_VERIFY(form.isNull());
        setEndHandler(nullptr);
    }
};

TAVORIN_WINDOW_TEST_MAIN(ShutdownTest)
#include "shutdown_test.moc"
