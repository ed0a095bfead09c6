// The reader Tavorin: start-up, the menu window, then events until the menu window ends them.

#include "reader/platform/paths.h"
#include "reader/startup/amadmain_window.h"
#include "reader/startup/app_window.h"
#include "reader/startup/main_window.h"
#include "reader/startup/state.h"
#include "reader/startup/trap.h"

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

int main(int argc, char** argv) {
    // Chromium refuses to run as root inside its sandbox.
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv); // the reader takes no arguments of its own
    QApplication::setQuitOnLastWindowClosed(false);

    tavorin::SharedState state;
    tavorin::PathResolver paths(std::filesystem::current_path());
    tavorin::AppWindow window(state, paths);
    // The session ending is a request to close the application.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [] { tavorin::quit_all(); });
    if (!tavorin::amadmain(window)) return 0;

    auto* menu = new tavorin::MainMenu(window);
    if (!menu->load()) return 0;
    QObject::connect(menu, &tavorin::MainMenu::ended, &app, [] { QCoreApplication::exit(0); });
    window.openModeless(menu);
    // Without the splash's wait (for timing runs).
    menu->initialise(!std::getenv("TAVORIN_NO_SPLASH"));
    return app.exec();
}
