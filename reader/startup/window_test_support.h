#pragma once
// Window tests of the reader's shell: an installation folder in a scratch directory with the
// application window, and the menu window over it.

#include "reader/helpers/window_test_support.h"
#include "reader/platform/paths.h"
#include "reader/platform/test_support.h"
#include "reader/startup/app_window.h"
#include "reader/startup/main_window.h"
#include "reader/startup/menu_openers.h"
#include "reader/startup/state.h"

#include <QApplication>
#include <QTimer>
#include <QtTest/QTest>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace tavorin::test {

// Links DLL\ruffle of the folder to the player files the build installs (node_modules).
inline bool linkRuffle(const std::filesystem::path& installDir) {
    const char* src = std::getenv("TAVORIN_SOURCE_DIR");
    if (!src) return false;
    const auto ruffle = std::filesystem::path(src) / "node_modules" / "@ruffle-rs" / "ruffle";
    if (!std::filesystem::exists(ruffle / "ruffle.js")) return false;
    std::filesystem::create_directories(installDir / "DLL");
    std::filesystem::create_directory_symlink(ruffle, installDir / "DLL" / "ruffle");
    return true;
}

// Runs f on the form of type T once it is the application window's front form (a modal form opens in a
// nested loop, after the caller's own waits), then closes it with Escape.
template <class T, class F> void whenFront(AppWindow& app, F f) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, &app, f] {
        auto* form = qobject_cast<T*>(app.activeForm());
        if (!form) return;
        timer->stop();
        timer->deleteLater();
        f(form);
        QTest::keyClick(form, Qt::Key_Escape);
    });
    timer->start();
}

// The scratch installation folder, the process-wide state and the application window of a test.
struct AppFixture {
    ScratchDir dir;
    SharedState state;
    PathResolver paths{dir.path()};
    AppWindow* app = nullptr;
};

// A menu window over the fixture's folder, with the windows it opens replaced by a record of them.
struct MenuFixture : AppFixture {
    MainMenu* menu = nullptr;
    std::vector<MenuAction> opened;

    void recordOpeners() {
        for (auto a : {MenuAction::openLibrary, MenuAction::openSettings, MenuAction::openHelp})
            menuOpeners()[a] = [this, a](AppWindow&) { opened.push_back(a); };
    }

    // Opens the menu of the folder's main.swf in a new application window; false when it does not load.
    [[nodiscard]] bool startMenu() {
        app = new AppWindow(state, paths);
        menu = new MainMenu(*app);
        if (!menu->load()) return false;
        app->openModeless(menu);
        menu->initialise(false);
        return true;
    }
};

} // namespace tavorin::test
