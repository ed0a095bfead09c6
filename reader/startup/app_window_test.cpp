/*
 * Exercises the application window, the error trap and the input hold by sending real Qt key and
 * mouse events to one shown window. That window is made once and shared, with its state and paths,
 * by the tests after it, so a test closes the forms it opened before the next one starts. Calls
 * that block in a nested event loop (a modal form, a message box, a waiting notice) are answered
 * by a timer or callback that must be set up before the call. Closing deletes forms later, so
 * results that depend on it are polled with the QTRY macros.
 */
#include "reader/startup/app_window.h"

#include "reader/helpers/qt_text.h"
#include "reader/helpers/reading_look.h"
#include "reader/startup/trap.h"
#include "reader/startup/window_test_support.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace tavorin;

namespace {
// Status last passed to the end handler. Tests set it to -1 before a failure, so -1 afterwards
// means the trap did not end the reader.
int endedWith = -1;

// Answers the next system message box with the given button once it shows; remembers its text.
void answerNextBox(QMessageBox::StandardButton button, QString* text = nullptr, QString* caption = nullptr) {
    // Captures by copy, because the callback runs after this function has returned. The strings
    // behind text and caption must therefore live until the box has been answered.
    tavorin::test::whenModal<QMessageBox>([=](QMessageBox* box) {
        if (text) *text = box->text();
        if (caption) *caption = box->windowTitle();
        box->button(button)->click();
    });
}
} // namespace

// QObject has to be the first base for moc. The fixture supplies the members used but not declared
// here, such as app, state, paths and dir.
class AppWindowTest : public QObject, tavorin::test::AppFixture {
    Q_OBJECT

private slots:
    void initTestCase() {
        app = new AppWindow(state, paths);
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app));
        // Without a trap handler guard rethrows, and the errors thrown on purpose below would
        // escape from the tests.
        installTrap();
        // Only records the status. The default handler would end the test process; with this one
        // guard returns false after an End answer and the test can go on.
        setEndHandler([](int status) { endedWith = status; });
    }

    void formsLiveInsideAndTheOneBehindBecomesActive() {
        auto* first = new QLineEdit;
        auto* second = new QLineEdit;
        app->openModeless(first);
        app->openModeless(second);
        // window() gives a top-level widget itself, so equality with app shows that the form
        // became a child.
        QCOMPARE(first->window(), app);
        QCOMPARE(app->activeForm(), second);
        second->close();
        QTRY_COMPARE(app->activeForm(), first);
        QTRY_VERIFY(first->hasFocus());
        first->close();
        QTRY_VERIFY(app->forms().empty());
    }

    // A click into a form behind brings it to the front and makes it the active form; when it closes,
    // the form active before it comes back.
    void aClickedFormComesToTheFront() {
        // Centred in 1024x768, the 600x400 form spans x 212 to 812 and y 184 to 584, and the
        // 200x100 one x 412 to 612 and y 334 to 434. The point (500, 30) of the larger form is
        // (712, 214) in the window, clear of the smaller one.
        auto* behind = new QWidget;
        behind->resize(600, 400);
        auto* box = new QLineEdit(behind);
        box->setGeometry(10, 10, 100, 25);
        auto* front = new QLineEdit;
        front->resize(200, 100);
        app->openModeless(behind);
        app->openModeless(front);
        const QPoint middle = app->rect().center();
        QCOMPARE(app->childAt(middle), front);
        QTest::mouseClick(behind, Qt::LeftButton, {}, QPoint(500, 30)); // on no control
        QCOMPARE(app->activeForm(), behind);
        QVERIFY(behind->isAncestorOf(app->childAt(middle)) || app->childAt(middle) == behind);
        QTRY_COMPARE(QApplication::focusWidget(), behind);
        // A click on a control has to leave the focus in that control, not in the form that holds
        // it.
        QTest::mouseClick(box, Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), box);
        behind->close();
        QTRY_COMPARE(app->activeForm(), front);
        QTRY_VERIFY(front->hasFocus());
        front->close();
        QTRY_VERIFY(app->forms().empty());
    }

    // Forms of one kind (notepads): a new one opens offset from the open ones, which come to the
    // front with it though another form had covered them; when it closes, the one behind it (the
    // previous of its kind) is the active form, in front.
    void formsOfOneKindStayInSight() {
        auto* covering = new QWidget;
        covering->resize(app->size());
        app->openModeless(covering);
        const auto open = [this] {
            auto* w = new QLineEdit;
            // Both forms get the same name and size, so only their placing can tell them apart.
            w->setObjectName("notepad_lib");
            w->resize(300, 200);
            app->openModeless(w);
            return w;
        };
        QPointer<QLineEdit> first = open();
        QTest::mouseClick(covering, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(app->activeForm(), covering);
        QPointer<QLineEdit> second = open();
        QVERIFY(second->pos() != first->pos());
        // A point 3 pixels inside the top right corner of the first form. Finding that form there
        // shows two things: it was raised above the covering form, and the second form's offset
        // leaves this corner free.
        const QPoint firstCorner = first->geometry().topRight() + QPoint(-3, 3);
        QCOMPARE(app->childAt(firstCorner), first.data());
        second->close();
        QTRY_COMPARE(app->activeForm(), first.data());
        QTRY_VERIFY(first->hasFocus());
        QCOMPARE(app->childAt(first->geometry().center()), first.data());
        first->close();
        covering->close();
        QTRY_VERIFY(app->forms().empty());
    }

    // Deleting the window takes its open child forms with it, and instance() must then give the
    // earlier window again.
    void destroyingTheWindowWithFormsStillOpenIsSafe() {
        SharedState otherState;
        auto* other = new AppWindow(otherState, paths);
        other->openModeless(new QLineEdit);
        other->openModeless(new QLineEdit);
        delete other;
        QCOMPARE(AppWindow::instance(), app);
    }

    void aModalFormBlocksTheOthersAndReturnsItsResult() {
        auto* behind = new QLineEdit;
        app->openModeless(behind);
        auto* modal = new QPushButton("ok");
        // A button is not a QDialog, so openModal takes the result from this property.
        modal->setProperty("result", 7);
        bool typedBehind = false;
        // Fires inside the nested loop of openModal. Capturing by reference works because
        // openModal does not return before the form is closed here.
        QTimer::singleShot(50, [&] {
            QTest::keyClicks(behind, "abc");
            typedBehind = !behind->text().isEmpty();
            QTest::mouseClick(modal, Qt::LeftButton);
            modal->close();
        });
        const int r = app->openModal(modal);
        QCOMPARE(r, 7);
        QVERIFY(!typedBehind);
        QTest::keyClicks(behind, "abc");
        // Exactly "abc", not "abcabc": the keys typed during the modal form were dropped, not kept
        // for later.
        QCOMPARE(behind->text(), QString("abc"));
        behind->close();
    }

    // A form closed while a routine of its own waits in a nested loop (a dialog on that routine's
    // stack, its parent the form) is deleted when the routine has ended, not under it.
    void aFormClosedDuringItsOwnDialogGoesAfterIt() {
        QPointer<QWidget> form = new QWidget;
        form->resize(300, 200);
        app->openModeless(form);
        bool aliveAfterDialog = false;
        {
            // Declared before the dialog, so it is destroyed after it. The dialog is a child of
            // the form and lives on the stack; a form deleted first would try to delete it.
            const KeepAlive alive(form);
            QDialog dialog(form);
            QTimer::singleShot(0, form, [&] {
                form->close();
                // Runs pending deferred deletions now, while the dialog's loop is still active.
                // Otherwise the form might survive merely because its deletion had not had its
                // turn.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                dialog.reject();
            });
            dialog.exec();
            aliveAfterDialog = !form.isNull();
        }
        QVERIFY(aliveAfterDialog);
        QTRY_VERIFY(form.isNull());
    }

    void statusLineIsReplacedAndClearedByTheNextKeyOrClick() {
        auto* form = new QLineEdit;
        app->openModeless(form);
        app->showStatus("first");
        app->showStatus("second\rline");
        // The carriage return became a space, which keeps the message on one line.
        QCOMPARE(app->statusText(), QString("second line"));
        QTest::keyClick(form, Qt::Key_X);
        QCOMPARE(app->statusText(), QString());
        // The key that clears the message is not swallowed; it still types into the form.
        QCOMPARE(form->text(), QString("x"));
        app->showStatus("again");
        QTest::mouseClick(form, Qt::LeftButton);
        QCOMPARE(app->statusText(), QString());
        app->showStatus("explicit");
        app->clearStatus();
        QCOMPARE(app->statusText(), QString());
        form->close();
    }

    void trapWritesTheLogAndAnswersByCode() {
        QVERIFY(!guard("NET", [] { throw ReaderError(108, "busy"); }));
        QCOMPARE(app->statusText(), QString::fromUtf8("اين فايل توسط كاربران شبكه در حال استفاده مي باشد"));
        app->clearStatus();
        const std::string log = tavorin::test::readBytes(dir.path() / "FONT" / "ERROR.MSG");
        // The line number after "line: " is that of the guard call, so the check stops before it.
        QVERIFY(log.find("P:      NET E:   108 M: busy line: ") != std::string::npos);
        QVERIFY(log.ends_with("\r\n"));

        // Cleared first, so that a true value afterwards can only come from the trap's handling of
        // code 5.
        state.addam = false;
        guard("LOOP", [] { throw ReaderError(5, "range"); });
        QVERIFY(state.addam);

        QString text, caption;
        answerNextBox(QMessageBox::Yes, &text, &caption);
        endedWith = -1;
        // bad_alloc carries no reader code; classify turns it into 43. Yes goes on, so the end
        // handler is not called.
        guard("MEM", [] { throw std::bad_alloc(); });
        QCOMPARE(caption, QString::fromUtf8("خطا "));
        QVERIFY(text.contains(QString::fromUtf8("كمبود حافظه")));
        QCOMPARE(endedWith, -1);
        answerNextBox(QMessageBox::No);
        guard("MEM", [] { throw ReaderError(29, "disk"); });
        // No ends the reader: guard calls the end handler with status 1.
        QCOMPARE(endedWith, 1);
    }

    void noticeOf114WaitsForAKey() {
        setTableInUse("/lib/data/LibList.dbf");
        // The notice blocks inside guard below, so the key that releases it has to be scheduled
        // beforehand.
        QTimer::singleShot(50, [this] {
            QVERIFY(app->statusText().contains("/lib/data/LibList.dbf"));
            QTest::keyClick(app, Qt::Key_Space);
        });
        guard("OPEN", [] { throw ReaderError(114, "index"); });
        QCOMPARE(app->statusText(), QString());
    }

    // A long loop holds the reader's input (Escape cancels it); the trap's question and notice raised
    // inside it still take their answers from the keyboard, and Yes goes on. The question ignores the
    // close request and Escape, as the system's Yes/No box does.
    void theTrapAnswersFromInsideAnInputHold() {
        struct Hold : QObject {
            int escapes = 0;
            bool eventFilter(QObject* watched, QEvent* e) override {
                return holdInputDuringLoop(watched, e, [this] { ++escapes; });
            }
        } hold;
        // Qt runs the application filter installed last first, so the hold sees each key before
        // the filters installed earlier.
        qApp->installEventFilter(&hold);
        bool answered = false;
        tavorin::test::whenModal<QMessageBox>([&](QMessageBox* box) {
            // Both attempts to dismiss the box come before the real answer, and it must still be
            // visible after them.
            box->close();
            QTest::keyClick(box, Qt::Key_Escape);
            QVERIFY(box->isVisible());
            box->button(QMessageBox::Yes)->setFocus();
            // A key press, unlike click(), passes through the hold's filter, which is what is
            // being tested.
            QTest::keyClick(box->button(QMessageBox::Yes), Qt::Key_Space);
            answered = !box->isVisible();
            if (!answered) box->done(QMessageBox::Yes); // so that the failure shows instead of a hang
        });
        endedWith = -1;
        QVERIFY(!guard("OFFICE", [] { throw ReaderError(1002, "cannot write"); }));
        QVERIFY(answered);
        QCOMPARE(endedWith, -1);
        // The Escape sent to the question belonged to the question and must not count as
        // cancelling the loop.
        QCOMPARE(hold.escapes, 0);

        setTableInUse("/lib/data/LibList.dbf");
        bool noticeGone = false;
        QTimer::singleShot(50, [&] {
            QTest::keyClick(app, Qt::Key_Space);
            noticeGone = app->statusText().isEmpty();
            if (noticeGone) return;
            // If the hold swallowed the first Space, the notice would wait for ever. Lifting the
            // filter and pressing again lets guard return, and noticeGone stays false to report
            // the failure.
            qApp->removeEventFilter(&hold);
            QTest::keyClick(app, Qt::Key_Space);
            qApp->installEventFilter(&hold);
        });
        guard("OPEN", [] { throw ReaderError(114, "index"); });
        QVERIFY(noticeGone);
        // With no question or notice left, Escape goes to the hold again and is counted once.
        QTest::keyClick(app, Qt::Key_Escape);
        QCOMPARE(hold.escapes, 1);
        qApp->removeEventFilter(&hold);
    }

    void theLogUnwritableStillAnswers() {
        tavorin::test::ScratchDir other;
        // A plain file called FONT stops ERROR.MSG from being created beneath it.
        other.write("FONT", "a file where the folder should be");
        PathResolver p(other.path());
        SharedState s;
        {
            // While it exists this window is the current instance, so the message appears here.
            // The resolver and state are declared outside the block because the window keeps
            // references to both.
            AppWindow second(s, p);
            QVERIFY(!guard("NET", [] { throw ReaderError(109, "rec"); }));
            QCOMPARE(second.statusText(),
                     QString::fromUtf8("اين ركورد توسط كاربران شبكه در حال استفاده مي باشد"));
        }
        QCOMPARE(AppWindow::instance(), app);
    }

    void codeSixtySevenShowsTheStopBox() {
        QString text, caption;
        answerNextBox(QMessageBox::Ok, &text, &caption);
        // guard returns only after the box has been answered, so text and caption are filled in by
        // the time they are compared.
        QVERIFY(!guard("EVAL", [] { throw ReaderError(67, "eval"); }));
        QCOMPARE(caption, QString::fromUtf8("اخطار"));
        QVERIFY(text.contains("8) Ok and Restart System"));
    }

    // Last: quit_all leaves the event loops for good.
    // Ctrl+Shift+T gives the pages' next theme from any form, also where the focused control takes
    // every key for itself (as the menu movie's page does), and says so.
    void ctrlShiftTGivesTheNextThemeFromAnyControl() {
        class TakesEveryKey : public QWidget {
        public:
            using QWidget::QWidget;
            int keys = 0; // presses of T

        protected:
            bool event(QEvent* e) override {
                // Accepting the override tells Qt to deliver the key as an ordinary press instead
                // of triggering a shortcut.
                if (e->type() == QEvent::ShortcutOverride) e->accept();
                if (e->type() == QEvent::KeyPress) keys += static_cast<QKeyEvent*>(e)->key() == Qt::Key_T;
                return e->type() == QEvent::ShortcutOverride || QWidget::event(e);
            }
        };
        auto* form = new QWidget;
        auto* box = new QLineEdit(form);
        auto* page = new TakesEveryKey(form);
        page->setFocusPolicy(Qt::StrongFocus);
        app->openModeless(form);
        ReadingLooks::instance().set(kEarlierUserLook);
        for (QWidget* w : {static_cast<QWidget*>(box), static_cast<QWidget*>(page)}) {
            w->setFocus();
            // Read anew in each round, since the second control starts from the theme the first
            // one left.
            const Theme before = ReadingLooks::instance().current().theme;
            QTest::keyClick(w, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(ReadingLooks::instance().current().theme, nextTheme(before));
            QCOMPARE(app->statusText(), ui("رنگ صفحه: ") + ReadingLooks::themeName(nextTheme(before)));
        }
        // The combination must be taken before it reaches either control: no T press is counted,
        // and nothing is typed.
        QCOMPARE(page->keys, 0);
        QCOMPARE(box->text(), QString());
        ReadingLooks::instance().set(kEarlierUserLook);
        form->close();
    }

    // Keep this slot last. QtTest runs slots in the order declared, and the reader is quitting
    // from here on.
    void altF4EndsTheReaderAndClosesItsForms() {
        QPointer<QLineEdit> form = new QLineEdit;
        app->openModeless(form);
        QTest::keyClick(form, Qt::Key_F4, Qt::AltModifier);
        QVERIFY(quitting());
        QTRY_VERIFY(form.isNull());
    }

    void cleanupTestCase() {
        setEndHandler(nullptr);
        // Deleted here, while the fixture's state and paths, which the window holds by reference,
        // still exist.
        delete app;
    }
};

TAVORIN_WINDOW_TEST_MAIN(AppWindowTest)
#include "app_window_test.moc"
