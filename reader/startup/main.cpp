// The reader Tavorin: start-up, the menu window, then events until the menu window ends them.

#include "reader/helpers/engine_environment.h"
#include "reader/platform/font_stand_ins.h"
#include "reader/platform/paths.h"
#include "reader/startup/amadmain.h"
#include "reader/startup/app_window.h"
#include "reader/startup/main_window.h"
#include "reader/startup/sounds.h"
#include "reader/startup/state.h"
#include "reader/startup/trap.h"

#include <QApplication>
#include <cstdlib>
#include <filesystem>

int main(int, char** argv) {
    tavorin::setUpEngineEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The reader takes no arguments: neither the toolkit nor the HTML engine sees any.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    tavorin::installFontStandIns();
    QApplication app(qtArgc, qtArgv);
    QApplication::setQuitOnLastWindowClosed(false);
    tavorin::installQtPersian();

    tavorin::SharedState state;
    tavorin::PathResolver paths(std::filesystem::current_path());
    tavorin::AppWindow window(state, paths);
    // The session ending is a request to close the application.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [] { tavorin::quit_all(); });
    tavorin::quitOnTerminationRequest();
    if (!tavorin::amadmain(window)) return 0;

    auto* menu = new tavorin::MainMenu(window);
    if (!menu->load()) return 0;
    QObject::connect(menu, &tavorin::MainMenu::ended, &app, [] { QCoreApplication::exit(0); });
    window.openModeless(menu);
    // Without the splash's wait (for timing runs).
    menu->initialise(!std::getenv("TAVORIN_NO_SPLASH"));
    // quit_all while the splash was up has already asked the loops to end.
    if (tavorin::quitting()) return 0;
    const int status = app.exec();
    // A form busy when the reader was asked to end (pages being made for the printer) closes once done.
    window.closeAllFormsAndWait(10000);
    // The reader is gone from the screen; the click of "exit" may still be playing.
    window.hide();
    tavorin::finishSounds(1000);
    return status;
}
