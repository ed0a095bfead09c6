#pragma once
// Window tests of the reader's shell: an installation folder in a scratch directory, and the test
// program's entry (HTML views need the sandbox off when the tests run as root).

#include "reader/platform/test_support.h"

#include <QApplication>
#include <QTimer>
#include <QtTest/QTest>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>

namespace tavorin::testing {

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

// Calls act once a modal window of type T shows (looked for from the event loop every 10 ms); for
// driving boxes that run their own event loop.
template <class T> void whenModal(std::function<void(T*)> act) {
    // The pending timer holds the poll alive; the poll itself holds only a weak reference.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [weak = std::weak_ptr(poll), act = std::move(act)] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (w && w->isVisible()) return act(w);
        if (auto again = weak.lock()) QTimer::singleShot(10, [again] { (*again)(); });
    };
    QTimer::singleShot(0, [poll] { (*poll)(); });
}

} // namespace tavorin::testing

#define TAVORIN_WINDOW_TEST_MAIN(TestClass)                                                                  \
    int main(int argc, char** argv) {                                                                        \
        if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");                                     \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                          \
        QApplication app(argc, argv);                                                                        \
        QApplication::setQuitOnLastWindowClosed(false);                                                      \
        TestClass tc;                                                                                        \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
