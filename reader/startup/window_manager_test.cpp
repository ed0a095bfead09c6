// The shell under a real window manager (openbox on a display of the test's own), driven through the
// X server as a user drives it: clicks and key presses with xdotool, the keyboard layout of the
// desktop with setxkbmap, and what is on the screen read back from it.

#include "reader/helpers/qt_text.h"
#include "reader/startup/app_window.h"
#include "reader/startup/keymode.h"
#include "reader/startup/main_window.h"
#include "reader/startup/menu_openers.h"
#include "reader/startup/menu_player.h"
#include "reader/startup/splash.h"
#include "reader/startup/test_movie.h"
#include "reader/startup/trap.h"
#include "reader/startup/window_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <filesystem>

using namespace tavorin;

namespace {

// A form of one colour with a text box in its top left corner.
QWidget* colouredForm(const QColor& colour, QSize size) {
    auto* form = new QWidget;
    form->setAutoFillBackground(true);
    QPalette p = form->palette();
    p.setColor(QPalette::Window, colour);
    form->setPalette(p);
    form->resize(size);
    auto* box = new QLineEdit(form);
    box->setGeometry(10, 10, 200, 30);
    return form;
}

// The colour the screen shows at a point of a widget.
QColor onScreen(QWidget* widget, QPoint point) {
    const QPoint g = widget->mapToGlobal(point);
    return QGuiApplication::primaryScreen()->grabWindow(0, g.x(), g.y(), 1, 1).toImage().pixelColor(0, 0);
}

bool desktopLayout(const char* layout) {
    return test::windowManager()->run({"setxkbmap", layout});
}

} // namespace

class WindowManagerTest : public QObject, test::AppFixture {
    Q_OBJECT

    void showApp() {
        app = new AppWindow(state, paths);
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app));
        app->activateWindow();
        QTRY_VERIFY(app->isActiveWindow());
    }

    // As the reader starts: the menu of a one-button movie, its initialisation showing the application
    // window; returned once the movie shows.
    MainMenu* showMenu() {
        if (!std::filesystem::exists(dir.path() / "DLL" / "ruffle") && !test::linkRuffle(dir.path()))
            return nullptr;
        dir.write("main.swf", test::menuMovie("fscommand", "menu2"));
        app = new AppWindow(state, paths);
        auto* menu = new MainMenu(*app);
        if (!menu->load()) return nullptr;
        app->openModeless(menu);
        menu->initialise(false);
        QSignalSpy ready(menu->player(), &MenuPlayer::ready);
        if (!QTest::qWaitForWindowExposed(app) || !(menu->player()->isReady() || ready.wait(30000)))
            return nullptr;
        return menu;
    }

private slots:
    void aClickedFormComesToTheFrontAndTakesTheKeys() {
        showApp();
        QWidget* behind = colouredForm(Qt::red, {700, 500});
        QWidget* front = colouredForm(Qt::blue, {300, 200});
        app->openModeless(behind);
        app->openModeless(front);
        const QPoint middle = behind->rect().center();
        QTRY_COMPARE(onScreen(behind, middle), QColor(Qt::blue));

        QVERIFY(test::clickAt(behind, {400, 20})); // a place of its own, on no control
        QTRY_COMPARE(app->activeForm(), behind);
        QTRY_COMPARE(onScreen(behind, middle), QColor(Qt::red));
        QTRY_VERIFY(behind->isAncestorOf(QApplication::focusWidget()) ||
                    QApplication::focusWidget() == behind);

        auto* box = behind->findChild<QLineEdit*>();
        QVERIFY(test::clickAt(box, {5, 5}));
        QTRY_COMPARE(QApplication::focusWidget(), box);
        QVERIFY(test::xdotool({"type", "--delay", "20", "abc"}));
        QTRY_COMPARE(box->text(), QString("abc"));

        // Closing it, the form that was active before comes back.
        behind->close();
        QTRY_COMPARE(app->activeForm(), front);
        QTRY_COMPARE(onScreen(app, app->rect().center()), QColor(Qt::blue));
        front->close();
        QTRY_VERIFY(app->forms().empty());
        delete app;
    }

    // The keys a user types on the desktop's own layout: the reader's Persian layout keys on their
    // positions, Alt+Shift switches to the system's layout and back, a Persian or Arabic desktop
    // layout is left alone.
    void typingOnTheDesktopsLayouts() {
        showApp();
        QWidget* form = colouredForm(Qt::white, {400, 200});
        app->openModeless(form);
        auto* box = form->findChild<QLineEdit*>();
        QVERIFY(test::clickAt(box, {5, 5}));
        QTRY_COMPARE(QApplication::focusWidget(), box);
        QVERIFY(keymode("FA"));

        struct Case {
            const char* desktop;
            const char* typed;
            const char* shown;
        } cases[] = {
            {"us", "qwer", "ضصثق"}, {"fr", "azer", "ضصثق"}, // AZERTY: the same keys
            {"de", "qwez", "ضصثغ"},                         // German: z where US has y
            {"ir", "ضصث", "ضصث"},                           // the desktop types Persian itself
            {"ara", "كط", "كط"}, // and Arabic: its kaf and tah stay, though ISIRI has keheh and gaf there
        };
        for (const Case& c : cases) {
            QVERIFY(desktopLayout(c.desktop));
            box->clear();
            QVERIFY(test::xdotool({"type", "--delay", "30", c.typed}));
            QTRY_COMPARE(box->text(), QString::fromUtf8(c.shown));
        }

        QVERIFY(desktopLayout("us"));
        QLabel* line = app->findChild<QLabel*>("statusMessage");
        QVERIFY(test::xdotool({"keydown", "alt", "keydown", "shift", "keyup", "shift", "keyup", "alt"}));
        QTRY_VERIFY(!persianKeyboard());
        QTRY_VERIFY(line->isVisible());
        QCOMPARE(line->text(), QString::fromUtf8("صفحه کليد: سيستم"));
        box->clear();
        QVERIFY(test::xdotool({"type", "--delay", "30", "LaTeX 2024"}));
        QTRY_COMPARE(box->text(), QString("LaTeX 2024"));
        QVERIFY(test::xdotool({"keydown", "ctrl", "keydown", "shift", "keyup", "shift", "keyup", "ctrl"}));
        QTRY_VERIFY(persianKeyboard());
        QTRY_COMPARE(app->statusText(), QString::fromUtf8("صفحه کليد: فارسي"));
        form->close();
        delete app;
    }

    void escapeInTheMenuWithAFormOpenEndsTheReader() {
        MainMenu* menu = showMenu();
        QVERIFY(menu);
        openPlaceholder(*app, "setting", false); // modeless, in front of the menu
        QWidget* form = app->activeForm();
        QVERIFY(form != menu);

        QSignalSpy ended(menu, &MainMenu::ended);
        QVERIFY(test::clickAt(menu, {40, 40})); // the movie, beside the form
        QTRY_COMPARE(app->activeForm(), menu);
        QVERIFY(test::xdotool({"key", "Escape"}));
        QTRY_COMPARE(ended.count(), 1);
        delete app;
    }

    // The window manager takes a minimised reader off the screen, and it stays off; the menu's movie
    // rests meanwhile (its page is hidden, which pauses the player) instead of drawing for nobody.
    void minimisedItStaysOffTheScreenAndTheMovieRests() {
        MainMenu* menu = showMenu();
        QVERIFY(menu);
        const auto hidden = [menu] {
            int answer = -1;
            menu->player()->page()->runJavaScript("document.hidden",
                                                  [&](const QVariant& v) { answer = v.toBool() ? 1 : 0; });
            return QTest::qWaitFor([&] { return answer >= 0; }, 5000) ? answer : -1;
        };
        QTRY_COMPARE(hidden(), 0);
        app->minimize();
        QTRY_VERIFY(!app->windowHandle()->isExposed());
        QTRY_COMPARE(hidden(), 1);
        QTest::qWait(1000);
        QVERIFY(app->windowState() & Qt::WindowMinimized);
        QCOMPARE(hidden(), 1);
        app->showNormal();
        QTRY_COMPARE(hidden(), 0);
        delete app;
    }

    // Last: quit_all leaves the event loops for good.
    void altF4OnTheSplashEndsTheReader() {
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        picture.save(toQPath(dir.path() / "splash.gif"), "PNG");
        dir.write("timer.txt", "0"); // the splash waits for the user
        showApp();
        QPointer<QLineEdit> form = new QLineEdit;
        app->openModeless(form);
        QTimer::singleShot(0, [] {
            // openbox takes Alt+F4 for itself and cannot close a splash window: the splash holds the
            // keyboard while it shows.
            QTRY_VERIFY(QGuiApplication::keyboardModifiers() == Qt::NoModifier &&
                        std::ranges::any_of(QApplication::topLevelWidgets(), [](QWidget* w) {
                            return qobject_cast<Splash*>(w) && w->isVisible();
                        }));
            QTimer::singleShot(300, [] { QVERIFY(test::xdotool({"key", "alt+F4"})); });
        });
        Splash::showAndWait(paths);
        QVERIFY(quitting());
        QTRY_VERIFY(form.isNull());
        QVERIFY(!app->isVisible());
    }
};

TAVORIN_WINDOW_MANAGER_TEST_MAIN(WindowManagerTest)
#include "window_manager_test.moc"
