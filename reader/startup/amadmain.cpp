#include "reader/startup/amadmain.h"

#include "reader/helpers/hot_spot.h"
#include "reader/helpers/m2sh.h"
#include "reader/helpers/msgbox.h"
#include "reader/helpers/qt_text.h"
#include "reader/helpers/reading_look.h"
#include "reader/platform/player_registration.h"
#ifdef _WIN32
#include "reader/platform/windows/system_box.h"
#endif
#include "reader/startup/amadmain_core.h"
#include "reader/startup/app_window.h"
#include "reader/startup/display.h"
#include "reader/startup/keymode.h"
#include "reader/startup/menu_player.h"
#include "reader/startup/trap.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QTranslator>

namespace tavorin {

namespace {
QString file(AppWindow& w, const char* name) {
    return toQPath(w.paths().resolve(name));
}

// True to go on: the screen is large enough, or the user agreed to change it.
bool screenTest() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return true;
    const QSize s = screen->size();
    // Asks only when both sides are too small: 800x600 leads to the question, 1024x600 does not.
    if (!(s.width() < 1024 && s.height() < 768)) return true;
    const QString caption = ui("اعلام");
    const QString question = ui("حداقل رزوليشن سيستم جهت اجراي برنامه 1024 * 768 مي باشد، آيا مايل به "
                                "تغيير آن مي باشيد؟");
#ifdef _WIN32
    // The system's own message box, Yes the default.
    if (systemMessageBox(question.toStdString(), caption.toStdString(), kSystemBoxYesNoQuestion, true) !=
        kSystemBoxYes)
        return false;
#else
    QMessageBox box(QMessageBox::Question, caption, question, QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.setLayoutDirection(Qt::RightToLeft);
    if (box.exec() != QMessageBox::Yes) return false;
#endif
    ChangeRes(systemDisplayModes(), 1024, 768);
    return true;
}
} // namespace

bool installQtPersian() {
    // Set before the translation is looked for, so the direction holds even when loading fails.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    static QTranslator* qt = nullptr;
    // A second call finds the installed translator and adds no other. After a failed load the
    // pointer is still null, so a later call tries again.
    if (qt) return true;
    auto* t = new QTranslator(qApp);
    if (!t->load(QLocale(QLocale::Persian, QLocale::Iran), "qtbase", "_",
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    qt = t;
    return true;
}

void centreOnScreen(AppWindow& window) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->geometry();
        // Adding the screen's origin keeps the window on the primary screen when that does not
        // start at 0,0. On 1920x1080 a 1024x768 window is offset by 448 and 156.
        window.move(g.x() + (g.width() - window.width()) / 2, g.y() + (g.height() - window.height()) / 2);
    }
}

void testMenuPlayer(AppWindow& window) {
    bool created = false;
    guard("AMADMAIN", [&] {
        MenuPlayer::test(window.paths());
        // Reached only when the test did not throw, so the flag tells the code after guard whether
        // the player could be created.
        created = true;
    });
    // Where the player is a registered control, its silent registration is started (not waited for).
    if (!created) startPlayerRegistration(window.paths());
}

bool amadmain(AppWindow& window) {
    window.setWindowIcon(QIcon(file(window, "main.ico")));
    QApplication::setWindowIcon(window.windowIcon());
    window.setWindowTitle(ui("کتابخانه ورتاسين"));
    window.setBackground(loadPictureFile(window.paths().resolve("back.jpg")));
    window.setFixedSize(1024, 768);

    if (!screenTest()) return false;
    if (QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->size().width() > 1024)
        centreOnScreen(window);

    installTrap();
    keymode("FA");
    // The folders searched for a file named without a folder.
    window.paths().setSearchPath({"images", "data"});

    createSharedState(window.state(), m2shToday());

    testMenuPlayer(window);

    StartupFilesReport report;
    guard("AMADMAIN", [&] { report = startupFiles(window.paths(), window.state()); });
    if (report.message) msgbox(toQ(report.message->text), report.message->type, toQ(report.message->caption));
    // A settings file that was there before this start tells a user who has read with the reader before.
    using Settings = StartupFilesReport::Settings;
    ReadingLooks::instance().load(report.settings == Settings::Read ||
                                  report.settings == Settings::Unreadable);
    return true;
}

} // namespace tavorin
