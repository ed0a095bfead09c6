// The disc's menu movie played by the reader's menu window: a click on a painted entry or button
// reaches the dispatch with the entry's command.
#include "tools/discbuilder/menu_movie.h"
#include "tools/discbuilder/painting.h"

#include "reader/startup/app_window.h"
#include "reader/startup/main_window.h"
#include "reader/startup/menu_openers.h"
#include "reader/startup/menu_player.h"
#include "reader/startup/window_test_support.h"

#include <QSignalSpy>

#include <fstream>

using namespace tavorin;

// Builds a movie from three short lists, plays it in a real menu window and clicks where the movie
// says its entries lie. The movie is kept as a member because its commands and rectangles serve
// every row. All rows share one running menu, so each row resets the recorded state before it
// clicks.
class DiscMenuTest : public QObject, tavorin::test::MenuFixture {
    Q_OBJECT
    disc::MenuMovie movie;

    // Commands and rectangles are parallel lists, so the index of the first match selects the
    // rectangle. With no match the result is an empty rectangle, which the test rejects before
    // clicking.
    QRect rectOf(const std::string& command, const std::string& arguments) {
        for (size_t i = 0; i < movie.commands.size(); ++i)
            if (movie.commands[i].command == command && movie.commands[i].arguments == arguments)
                return movie.rects[i];
        return {};
    }

    void click(const QRect& r) {
        // The events go to the widget that takes the player's input, not to the player itself, so
        // the point is mapped from menu coordinates into that widget's own.
        QWidget* target = menu->player()->focusProxy();
        QVERIFY(target);
        const QPoint at = target->mapFrom(menu, r.center());
        // The pointer arrives first and the player gets a moment to notice it over the button
        // before the press.
        QTest::mouseMove(target, at);
        QTest::qWait(50);
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
    }

private slots:
    void initTestCase() {
        QVERIFY2(tavorin::test::linkRuffle(dir.path()), "the player files (node_modules) are missing");
        // The environment variable TAVORIN_SOURCE_DIR must be set to the folder that holds
        // node_modules.
        const std::string ttf =
            std::string(std::getenv("TAVORIN_SOURCE_DIR")) + "/node_modules/vazirmatn/fonts/ttf/";
        QVERIFY(disc::loadFace(QString::fromStdString(ttf + "Vazirmatn-Regular.ttf"),
                               QString::fromStdString(ttf + "Vazirmatn-Bold.ttf")));
        disc::MenuLists lists;
        // The sublists split the full list, so positions differ: the last title is entry 3 of all
        // but entry 2 of persian. A mix-up of lists would show in the booklink.
        lists.all = {QStringLiteral("یک"), QStringLiteral("دو"), QStringLiteral("سه")};
        lists.persian = {QStringLiteral("یک"), QStringLiteral("سه")};
        lists.arabic = {QStringLiteral("دو")};
        movie = disc::buildMenuMovie(lists);
        // The stream is a temporary and closes at the end of this statement, so the movie is
        // complete on disk before the menu starts.
        std::ofstream(dir.path() / "main.swf", std::ios::binary)
            .write(reinterpret_cast<const char*>(movie.swf.data()), std::streamsize(movie.swf.size()));
        recordOpeners();
        QVERIFY(startMenu());
        QSignalSpy ready(menu->player(), &MenuPlayer::ready);
        // The count is looked at first because wait sees only signals that arrive after it is
        // called.
        QVERIFY(ready.count() || ready.wait(30000));
        QTest::qWait(150);
        // the player takes its first click to gain the focus: give it one on the title, away from any button
        click(QRect(500, 40, 20, 20));
        // Lets this first click pass before the first row starts its spy.
        QTest::qWait(200);
    }

    // Arguments count from 0 and booklinks from 1, so persian with argument "1" must give
    // "idpersian = 2". The fscommand rows are buttons, which choose no entry and expect an empty
    // booklink.
    void entriesAndButtonsSendTheirCommands_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("booklink");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("restMs"); // the menu left alone before the click
        QTest::newRow("persian 2") << "persian"
                                   << "1"
                                   << "idpersian = 2" << int(MenuAction::openLibrary) << 0;
        QTest::newRow("arabic 1") << "ababic"
                                  << "0"
                                  << "idarabic = 1" << int(MenuAction::openLibrary) << 0;
        QTest::newRow("all 3") << "all"
                               << "2"
                               << "idall = 3" << int(MenuAction::openLibrary) << 0;
        QTest::newRow("library") << "fscommand"
                                 << "mainlib"
                                 << "" << int(MenuAction::openLibrary) << 0;
        QTest::newRow("settings") << "fscommand"
                                  << "menu2"
                                  << "" << int(MenuAction::openSettings) << 0;
        QTest::newRow("about") << "fscommand"
                               << "aboutus"
                               << "" << int(MenuAction::openHelp) << 0;
        // At rest the player draws once a second; a click is still taken.
        QTest::newRow("library after a rest") << "fscommand"
                                              << "mainlib"
                                              << "" << int(MenuAction::openLibrary) << 3000;
    }

    void entriesAndButtonsSendTheirCommands() {
        QFETCH(QString, command);
        QFETCH(QString, arguments);
        QFETCH(QString, booklink);
        QFETCH(int, action);
        QFETCH(int, restMs);
        QTest::qWait(restMs);
        const QRect r = rectOf(command.toStdString(), arguments.toStdString());
        QVERIFY(!r.isEmpty());
        // Set up before the click, so that a dispatch arriving at once is not missed.
        QSignalSpy dispatched(menu, &MainMenu::dispatched);
        opened.clear();
        // A value that no row expects: a button's dispatch must clear it, and an entry's must
        // replace it.
        state.booklink = "stale";
        click(r);
        QVERIFY(dispatched.count() || dispatched.wait(10000));
        QCOMPARE(QString::fromStdString(state.booklink), booklink);
        // One click may open one thing only; a click handled twice would leave two records.
        QCOMPARE(opened.size(), size_t(1));
        QCOMPARE(int(opened.front()), action);
    }

    // The application window is left to the end of the process: deleting it with a modeless form still
    // open crashes in AppWindow::forget.
};

// The class uses Q_OBJECT inside a source file, so its generated moc code is included below, after
// the complete class.
TAVORIN_WINDOW_TEST_MAIN(DiscMenuTest)
#include "disc_menu_test.moc"
