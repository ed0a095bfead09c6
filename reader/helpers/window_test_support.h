#pragma once
// Window tests: driving boxes that run their own event loop, the test program's entry (the HTML engine
// set up as the reader sets it up), and a display of the test's own under a real window manager
// (tests/window_manager_display.h).

#include "reader/helpers/engine_environment.h"
#include "tests/scratch_folder.h"
#include "tests/window_manager_display.h"

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <memory>
#include <unistd.h>

namespace tavorin::test {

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

// The body of a window test program's entry: a config folder of its own (tests/scratch_folder.h), the
// HTML engine as the reader runs it (its sandbox off when run as root).
template <class TestClass> int runWindowTest(int argc, char** argv) {
    ScratchConfig config;
    setUpEngineEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    TestClass tc;
    return QTest::qExec(&tc, argc, argv);
}

// The bands of ink in a picture: runs of rows holding a dark pixel, apart from each other by at least
// one row without. Lines of text whose marks touch the next line's make one band.
inline int inkBands(const QImage& picture) {
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    int bands = 0;
    bool inInk = false;
    for (int y = 0; y < img.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < img.width() && !ink; ++x)
            ink = qGray(img.pixel(x, y)) < 160;
        if (ink && !inInk) ++bands;
        inInk = ink;
    }
    return bands;
}

} // namespace tavorin::test

// The entry of a reader's test program on a display of its own where no window manager runs.
#define TAVORIN_BARE_DISPLAY_TEST_MAIN(TestClass)                                                            \
    int main(int argc, char** argv) {                                                                        \
        return tavorin::test::runOnOwnDisplay<TestClass>(argc, argv, false,                                  \
                                                         tavorin::setUpEngineEnvironment);                   \
    }

#define TAVORIN_WINDOW_TEST_MAIN(TestClass)                                                                  \
    int main(int argc, char** argv) {                                                                        \
        return tavorin::test::runWindowTest<TestClass>(argc, argv);                                          \
    }
