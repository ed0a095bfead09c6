// The library browser and the help windows under a real window manager (openbox on a display of the
// test's own), driven through the X server with xdotool, and what is on the screen read back from it.

#include "reader/help/help_main.h"
#include "reader/help/help_main2.h"
#include "reader/helpers/web_browser.h"
#include "reader/library/main_lib.h"
#include "reader/library/test_support.h"
#include "reader/platform/files.h"
#include "reader/startup/app_window.h"
#include "reader/startup/window_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>

using namespace tavorin;
namespace fs = std::filesystem;

class BrowserWindowManagerTest : public QObject, test::AppFixture {
    Q_OBJECT
    test::ScratchDir temp;
    QPointer<MainLib> w;

    template <class T> T* front() { return qobject_cast<T*>(app->activeForm()); }

    // Opens a modal form of type T; once it shows its page, clicks into the page and presses Escape as
    // a user does. True when that closed the form.
    template <class T> bool escapeClosesAfterAClickIntoThePage(const std::function<void()>& open) {
        bool closed = false;
        // Looked for from the event loop: the form opens in a loop of its own, after the opener's waits.
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, [&] {
            QPointer<T> form = front<T>();
            if (!form) return;
            poll.stop();
            WebBrowser* web = form->webBrowser();
            QTRY_VERIFY_WITH_TIMEOUT(web->loaded() && web->waitRendered(), 20000);
            QVERIFY(test::clickAt(web, web->rect().center()));
            QTRY_VERIFY(web->isAncestorOf(QApplication::focusWidget()));
            QVERIFY(test::xdotool({"key", "Escape"}));
            QTRY_VERIFY_WITH_TIMEOUT(!form || form->isHidden(), 3000);
            closed = true;
        });
        poll.start();
        // Whatever happens above, the form does not stay open.
        QTimer fallback;
        fallback.setSingleShot(true);
        connect(&fallback, &QTimer::timeout, [this] {
            if (QWidget* f = front<T>()) f->close();
        });
        fallback.start(40000);
        open();
        return closed;
    }

private slots:
    void initTestCase() {
        qputenv("TMPDIR", QByteArray::fromStdString(temp.path().string()));
        test::writeCatalogue(dir.path(), {{"B1", test::cp("کتاب اول")}},
                             {{"B1", test::cp("فصل يک"), test::cp("alpha beta gamma"), ""}});
        dir.write("help/index.htm", "<html><body><p>help index</p></body></html>");
        state.lastbook = (dir.path() / "lastbook.rec").string();
        app = new AppWindow(state, paths);
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app));
        app->activateWindow();
        QTRY_VERIFY(app->isActiveWindow());
        w = new MainLib(state, paths);
        app->openModeless(w);
        w->init();
        QTRY_VERIFY_WITH_TIMEOUT(w->webBrowser()->loaded(), 20000);
    }

    // Enter in the title search box and in the find box, typed as a user types: the message stays
    // on the screen until the next key.
    void enterLeavesItsMessageOnScreen() {
        auto* line = app->findChild<QLabel*>("statusMessage");
        const struct {
            QLineEdit* box;
            const char* message;
        } cases[] = {{w->searchVar(), "موردي يافت نشد"}, {w->text1(), "چنين عبارتي در متن ذيل وجود ندارد"}};
        for (const auto& c : cases) {
            QVERIFY(test::clickAt(c.box, {5, 5}));
            QTRY_COMPARE(QApplication::focusWidget(), c.box);
            QVERIFY(test::xdotool({"type", "--delay", "20", "nowhere"}));
            QTRY_COMPARE(c.box->text(), QString("nowhere"));
            QVERIFY(test::xdotool({"key", "Return"}));
            QTRY_VERIFY(line->isVisible());
            QCOMPARE(line->text(), QString::fromUtf8(c.message));
            const QPoint at = line->mapToGlobal(QPoint(3, 3));
            QTRY_COMPARE(QGuiApplication::primaryScreen()
                             ->grabWindow(0, at.x(), at.y(), 1, 1)
                             .toImage()
                             .pixelColor(0, 0),
                         QColor(0xff, 0xff, 0xe1));
            QTest::qWait(300);
            QVERIFY(line->isVisible()); // still there
            QVERIFY(test::xdotool({"key", "End"}));
            QTRY_VERIFY(!line->isVisible());
            c.box->clear();
        }
    }

    void escapeClosesTheHelpWindowAfterAClickIntoThePage() {
        state.help_n.clear();
        QVERIFY(escapeClosesAfterAClickIntoThePage<HelpMain>([] { openHelpMain(); }));
        QVERIFY(state.help_n.empty());
    }

    void escapeClosesTheEnlargedPageAfterAClickIntoThePage() {
        QVERIFY(escapeClosesAfterAClickIntoThePage<HelpMain2>([this] { w->maxWebPageClick(); }));
        QVERIFY(state.BackForwardHelp.empty());
        QTRY_COMPARE(app->activeForm(), w.data());
    }

    void cleanupTestCase() {
        app->closeAllForms();
        QTest::qWait(50);
        delete app;
    }
};

TAVORIN_WINDOW_MANAGER_TEST_MAIN(BrowserWindowManagerTest)
#include "browser_window_manager_test.moc"
