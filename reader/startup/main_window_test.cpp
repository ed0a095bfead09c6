#include "reader/startup/main_window.h"

#include "reader/startup/app_window.h"
#include "reader/startup/keymode.h"
#include "reader/startup/menu_openers.h"
#include "reader/startup/menu_player.h"
#include "reader/startup/test_movie.h"
#include "reader/startup/window_test_support.h"

#include <QLabel>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace tavorin;

class MainMenuTest : public QObject, tavorin::test::MenuFixture {
    Q_OBJECT

    void startMenu(const std::string& command, const std::string& args) {
        dir.write("main.swf", tavorin::test::menuMovie(command, args));
        QVERIFY(MenuFixture::startMenu());
    }

    void waitForTheMovie() {
        QSignalSpy ready(menu->player(), &MenuPlayer::ready);
        QVERIFY(menu->player()->isReady() || ready.wait(30000));
    }

    // Clicks the middle of the movie once the player is ready.
    void clickTheMovie() {
        waitForTheMovie();
        QTest::qWait(100);
        QWidget* target = menu->player()->focusProxy();
        QVERIFY(target);
        const QPoint centre = target->rect().center();
        QTest::mouseMove(target, centre);
        QTest::mouseClick(target, Qt::LeftButton, {}, centre);
    }

private slots:
    void initTestCase() {
        QVERIFY2(tavorin::test::linkRuffle(dir.path()), "the player files (node_modules) are missing");
        recordOpeners();
    }

    void aClickInTheMovieReachesTheDispatch() {
        startMenu("persian", "3");
        QSignalSpy dispatched(menu, &MainMenu::dispatched);
        clickTheMovie();
        QVERIFY(dispatched.count() || dispatched.wait(10000));
        QCOMPARE(dispatched.first().first().value<MenuAction>(), MenuAction::openLibrary);
        QCOMPARE(state.booklink, std::string("idpersian = 4"));
        QCOMPARE(opened, std::vector<MenuAction>{MenuAction::openLibrary});
    }

    // A command that opens a modal form: the form's loop does not run inside the engine's delivery of
    // the command, so an HTML view on the form still loads its page.
    void aModalFormFromTheMovieStillLoadsItsPage() {
        const auto recorder = menuOpeners()[MenuAction::openHelp];
        dir.write("page.htm", "<p>page</p>");
        bool loaded = false;
        menuOpeners()[MenuAction::openHelp] = [&](AppWindow&) {
            QWebEngineView view;
            QSignalSpy done(&view, &QWebEngineView::loadFinished);
            view.load(QUrl::fromLocalFile(QString::fromStdString((dir.path() / "page.htm").string())));
            view.show();
            loaded = done.wait(15000); // a nested loop, as a modal form runs
        };
        delete app;
        startMenu("fscommand", "menu1");
        QSignalSpy dispatched(menu, &MainMenu::dispatched);
        clickTheMovie();
        QVERIFY(dispatched.count() || dispatched.wait(30000));
        menuOpeners()[MenuAction::openHelp] = recorder;
        QVERIFY(loaded);
    }

    void loadStepSetsTheApplicationWindow() {
        QCOMPARE(app->windowTitle(), QString::fromUtf8("نيلورست"));
        QCOMPARE(app->size(), QSize(1024, 768));
        QCOMPARE(paths.searchPath(), (std::vector<std::string>{"images", "effect", "fish", "data"}));
        QVERIFY(persianKeyboard());
        QVERIFY(app->isVisible());
    }

    void commandsWithoutAWindow() {
        state.help_n = "x";
        menu->FSCommand("fscommand", "Exit"); // letter case counts: nothing
        QVERIFY(menu->isVisible());
        state.booklink = "stale";
        menu->FSCommand("ababic", "0");
        QCOMPARE(state.booklink, std::string("idarabic = 1"));
        menu->FSCommand("fscommand", "menu1");
        QCOMPARE(opened.back(), MenuAction::openHelp);
        QVERIFY(QString::fromStdString(state.help_n).endsWith("aboutSoftware.htm"));
    }

    void escapeClosesTheMenuAndSwitchesTheKeyboardBack() {
        // A modeless form open in front of the menu: a click into the movie makes the menu the active
        // form, and Escape there ends the reader.
        openPlaceholder(*app, "setting", false);
        QVERIFY(app->activeForm() != menu);
        QSignalSpy ended(menu, &MainMenu::ended);
        QWidget* movie = menu->player()->focusProxy();
        QTest::mouseClick(movie, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(app->activeForm(), menu);
        QTRY_VERIFY(QApplication::focusWidget() == menu || menu->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(ended.count(), 1);
        QVERIFY(!persianKeyboard());
    }

    // The folder has no player files either: the player test records that in the error log.
    void titleFileGivesTheCaptionAndAMissingPlayerIsLogged() {
        tavorin::test::ScratchDir other;
        other.write("title.txt", "  My Library \r\n");
        other.write("main.swf", tavorin::test::menuMovie("all", "0"));
        SharedState s;
        PathResolver p(other.path());
        delete app;
        app = new AppWindow(s, p);
        MainMenu m(*app);
        QVERIFY(m.load());
        QCOMPARE(app->windowTitle(), QString("My Library"));
        const std::string log = tavorin::test::readBytes(other.path() / "FONT" / "ERROR.MSG");
        QVERIFY(log.find(" E:     1 M: ") != std::string::npos);
    }

    // Another form in front: the player's page is discarded and a picture of the movie stands in; the
    // menu in front again loads the movie afresh behind the picture, which goes once the movie shows.
    void aFormInFrontReleasesThePlayerForAPictureOfTheMenu() {
        delete app;
        startMenu("fscommand", "menu2");
        waitForTheMovie();
        MenuPlayer* player = menu->player();
        QVERIFY(player->page()->renderProcessPid() > 0);
        openPlaceholder(*app, "setting", false);
        QTRY_VERIFY(player->isReleased());
        QCOMPARE(player->page()->lifecycleState(), QWebEnginePage::LifecycleState::Discarded);
        QTRY_COMPARE(player->page()->renderProcessPid(), 0);
        QVERIFY(player->isHidden());
        QVERIFY(menu->still()->isVisible());
        // The movie's one button fills its stage in dark red; the page around the movie is blue.
        const QImage picture = menu->still()->pixmap().toImage();
        QCOMPARE(picture.pixelColor(picture.rect().center()), QColor(128, 0, 0));

        QSignalSpy ready(player, &MenuPlayer::ready);
        app->activeForm()->close();
        QTRY_VERIFY(!player->isReleased());
        QVERIFY(menu->still()->isVisible());
        QVERIFY(ready.wait(30000));
        QTRY_VERIFY(menu->still()->isHidden());
        QCOMPARE(player->page()->lifecycleState(), QWebEnginePage::LifecycleState::Active);
    }

    // A click on the picture beside a form brings the menu to the front and reaches the movie once
    // the movie shows again.
    void aClickOnThePictureWaitsForTheMovie() {
        openPlaceholder(*app, "setting", false);
        MenuPlayer* player = menu->player();
        QTRY_VERIFY(player->isReleased());
        QWidget* form = app->activeForm();
        QVERIFY(!form->geometry().contains(40, 40));
        opened.clear();
        QSignalSpy dispatched(menu, &MainMenu::dispatched);
        QTest::mouseClick(menu->still(), Qt::LeftButton, {}, QPoint(40, 40));
        QCOMPARE(app->activeForm(), menu);
        QVERIFY(!player->isReady());
        QVERIFY(dispatched.wait(30000));
        QCOMPARE(opened, std::vector<MenuAction>{MenuAction::openSettings});
        form->close();
    }

    void cleanupTestCase() { delete app; }
};

Q_DECLARE_METATYPE(tavorin::MenuAction)

TAVORIN_WINDOW_TEST_MAIN(MainMenuTest)
#include "main_window_test.moc"
