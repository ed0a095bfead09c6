#pragma once
// Helpers shared by the benchmarks that drive the reader's real windows: medians and waiting with the
// event loop running.

#include "bench/bench_support.h"
#include "reader/helpers/web_browser.h"
#include "reader/library/main_lib.h"
#include "reader/platform/font_stand_ins.h"
#include "reader/platform/paths.h"
#include "reader/startup/amadmain_core.h"
#include "reader/startup/app_window.h"

#include <QApplication>
#include <QElapsedTimer>

#include <filesystem>

#include <algorithm>
#include <chrono>
#include <vector>

namespace tavorin::bench {

// Wall-clock milliseconds, the clock of the pages' own time stamps (performance.timeOrigin + now()).
inline double epochMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Processes events for ms milliseconds.
inline void wait(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The reader's process over an installed library folder (made the current folder): the toolkit with
// the font stand-ins, the process-wide state with the settings read, and the application window shown.
struct ReaderProcess {
    int argc = 1;
    QApplication app;
    SharedState state;
    PathResolver paths;
    AppWindow window;

    ReaderProcess(const std::filesystem::path& dir, char** argv)
        : app((prepare(dir), argc), argv), paths(dir), window((amadmainFiles(paths, state), state), paths) {
        window.show();
    }

private:
    static void prepare(const std::filesystem::path& dir) {
        std::filesystem::current_path(dir);
        installFontStandIns();
    }
};

// A browser window opened in the application window, its reading view loaded.
inline MainLib* openBrowser(AppWindow& window) {
    auto* w = new MainLib(window.state(), window.paths());
    window.openModeless(w);
    while (!w->webBrowser()->loaded())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return w;
}

} // namespace tavorin::bench
