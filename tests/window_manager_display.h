#pragma once
// A display of a test's own under a real window manager, for the window tests of every program: Xvfb
// on a free display with openbox managing it, real input through xdotool, and the entry of such a test
// program.

#include "tests/scratch_folder.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <QtTest/QTest>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tavorin::test {

// A display of the test's own under a real window manager, as users run the programs: Xvfb on a free
// display number (it picks one and tells it through -displayfd) with openbox managing it (or, asked so,
// with no window manager at all). Made before the QApplication, which then runs on xcb there. Xvfb and
// openbox are ended, by their process ids, when it goes.
class WindowManagerDisplay {
public:
    explicit WindowManagerDisplay(bool manager = true) { start(manager); }
    ~WindowManagerDisplay() {
        stop(openbox_);
        stop(xvfb_);
    }
    WindowManagerDisplay(const WindowManagerDisplay&) = delete;
    WindowManagerDisplay& operator=(const WindowManagerDisplay&) = delete;

    // Empty when the display and the window manager run.
    const std::string& failure() const { return failure_; }
    const std::string& display() const { return display_; }

    // Runs a program on the display to its end (xdotool, setxkbmap): true when it succeeded.
    bool run(const std::vector<std::string>& args) const {
        const pid_t pid = spawn(args, -1, -1);
        int status = 0;
        return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // What such a program writes, run to its end; empty when it fails.
    std::string output(const std::vector<std::string>& args) const {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return {};
        const pid_t pid = spawn(args, -1, out[1]);
        ::close(out[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, size_t(n));
        ::close(out[0]);
        int status = 0;
        const bool ok =
            pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        return ok ? text : std::string();
    }

private:
    // outFd: the program's standard output (-1: none).
    static pid_t spawn(const std::vector<std::string>& args, int keepFd, int outFd) {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (outFd < 0)
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        else
            posix_spawn_file_actions_adddup2(&actions, outFd, 1);
        if (keepFd < 0) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        pid_t pid = -1;
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    static void stop(pid_t pid) {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }

    void start(bool manager) {
        int ready[2];
        if (::pipe(ready) != 0) return void(failure_ = "no pipe for Xvfb");
        xvfb_ = spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", "1280x1024x24",
                       "-nolisten", "tcp"},
                      ready[1], -1);
        ::close(ready[1]);
        std::string number;
        pollfd p{ready[0], POLLIN, 0};
        while (xvfb_ > 0 && ::poll(&p, 1, 20000) > 0) {
            char c;
            if (::read(ready[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        ::close(ready[0]);
        if (number.empty()) return void(failure_ = "Xvfb did not start (is it installed?)");
        display_ = ":" + number;
        ::setenv("DISPLAY", display_.c_str(), 1);
        if (!manager) return;
        openbox_ = spawn({"openbox", "--sm-disable"}, -1, -1);
        // openbox manages the display once it tells the number of its desktops.
        for (int i = 0; i < 200; ++i) {
            if (openbox_ > 0 && run({"xdotool", "get_num_desktops"})) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        failure_ = "openbox did not start on " + display_ + " (are openbox and xdotool installed?)";
    }

    pid_t xvfb_ = -1, openbox_ = -1;
    std::string display_, failure_;
};

// The display of a test program made by TAVORIN_WINDOW_MANAGER_TEST_MAIN.
inline WindowManagerDisplay*& windowManager() {
    static WindowManagerDisplay* display = nullptr;
    return display;
}

// xdotool on that display (real input through the X server: the window manager sees it first).
inline bool xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> all{"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    return windowManager() && windowManager()->run(all);
}

// Where the X server has a window now (the toolkit learns of a move by the window manager late).
inline QPoint screenPosition(QWidget* window) {
    if (!windowManager()) return {};
    const std::string text =
        windowManager()->output({"xdotool", "getwindowgeometry", "--shell", std::to_string(window->winId())});
    auto field = [&](const char* name) {
        const size_t at = text.find(std::string("\n") + name + "=");
        return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + std::strlen(name) + 2);
    };
    return QPoint(field("X"), field("Y"));
}

// A click at a point of a widget, as the user's pointer makes it. A window just moved is clicked once
// the window manager has put it where it was asked to be.
inline bool clickAt(QWidget* widget, QPoint point) {
    QWidget* window = widget->window();
    static_cast<void>(QTest::qWaitFor(
        [window] { return !window->windowHandle() || window->windowHandle()->position() == window->pos(); },
        5000));
    const QPoint g = widget->mapToGlobal(point);
    return xdotool({"mousemove", "--sync", std::to_string(g.x()), std::to_string(g.y())}) &&
           xdotool({"click", "1"});
}

// The body of the entry of a test program on a display of its own, with or without a window manager;
// prepare runs before the toolkit starts (the HTML engine's environment).
inline void sandboxOffForRoot() {
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}
template <class TestClass>
int runOnOwnDisplay(int argc, char** argv, bool manager, void (*prepare)() = sandboxOffForRoot) {
    ScratchConfig config;
    WindowManagerDisplay display(manager);
    if (!display.failure().empty()) {
        std::fprintf(stderr, "%s\n", display.failure().c_str());
        return 1;
    }
    windowManager() = &display;
    qputenv("QT_QPA_PLATFORM", "xcb");
    prepare();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int status = 0;
    {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        TestClass tc;
        status = QTest::qExec(&tc, argc, argv);
    }
    windowManager() = nullptr;
    return status;
}

} // namespace tavorin::test

// The entry of a test program that runs under a window manager on a display of its own.
#define TAVORIN_WINDOW_MANAGER_TEST_MAIN(TestClass)                                                          \
    int main(int argc, char** argv) {                                                                        \
        return tavorin::test::runOnOwnDisplay<TestClass>(argc, argv, true);                                  \
    }
