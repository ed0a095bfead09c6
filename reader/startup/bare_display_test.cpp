// The shell on an X display where no window manager runs (a bare X session, a kiosk): nothing takes
// a minimised reader off the screen there, so what it shows must stay drawn and take its clicks.

#include "reader/startup/app_window.h"
#include "reader/startup/main_window.h"
#include "reader/startup/menu_openers.h"
#include "reader/startup/menu_player.h"
#include "reader/startup/test_movie.h"
#include "reader/startup/window_test_support.h"

#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QWebEngineView>

using namespace tavorin;

Q_DECLARE_METATYPE(tavorin::MenuAction)

class BareDisplayTest : public QObject, test::MenuFixture {
    Q_OBJECT

    QColor onScreen(QWidget* widget, QPoint point) {
        const QPoint g = widget->mapToGlobal(point);
        return QGuiApplication::primaryScreen()->grabWindow(0, g.x(), g.y(), 1, 1).toImage().pixelColor(0, 0);
    }

private slots:
    // Minimised with a form of an HTML view in front (as the library is), then the form closed: the
    // view stays drawn, then the menu's movie is drawn again (not the page's plain blue) and a click on
    // it reaches the dispatch.
    void aMinimisedReaderStaysDrawnAndTakesClicks() {
        QVERIFY(test::linkRuffle(dir.path()));
        dir.write("main.swf", test::menuMovie("fscommand", "menu2"));
        recordOpeners();
        QVERIFY(startMenu());
        QVERIFY(QTest::qWaitForWindowExposed(app));
        QSignalSpy ready(menu->player(), &MenuPlayer::ready);
        QVERIFY(ready.count() || ready.wait(30000));
        auto* form = new QWidget;
        form->resize(600, 400);
        auto* view = new QWebEngineView(form);
        view->setGeometry(form->rect());
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        view->setHtml("<body style='margin:0;background:#00c000'></body>");
        app->openModeless(form);
        QVERIFY(loaded.wait(15000));
        QTRY_COMPARE(onScreen(view, view->rect().center()), QColor(0, 192, 0));
        QTRY_VERIFY(menu->player()->isReleased());

        app->minimize();
        QTest::qWait(1000);
        QVERIFY(!(app->windowState() & Qt::WindowMinimized));
        // A frame drawn anew: the view is live, not a picture left on the screen.
        view->page()->runJavaScript("document.body.style.background = '#c0c000'");
        QTRY_COMPARE(onScreen(view, view->rect().center()), QColor(192, 192, 0));
        form->close();

        const QPoint middle = menu->rect().center();
        QTRY_VERIFY_WITH_TIMEOUT(menu->still()->isHidden(), 30000);
        // The movie's one button fills its stage in dark red.
        QTRY_COMPARE(onScreen(menu, middle), QColor(128, 0, 0));
        QSignalSpy dispatched(menu, &MainMenu::dispatched);
        QVERIFY(test::xdotool({"mousemove", "--sync", std::to_string(menu->mapToGlobal(middle).x() - 5),
                               std::to_string(menu->mapToGlobal(middle).y())}));
        QTest::qWait(100);
        QVERIFY(test::clickAt(menu, middle));
        QVERIFY(dispatched.count() || dispatched.wait(10000));
        QCOMPARE(opened, std::vector<MenuAction>{MenuAction::openSettings});
        delete app;
    }
};

TAVORIN_BARE_DISPLAY_TEST_MAIN(BareDisplayTest)
#include "bare_display_test.moc"
