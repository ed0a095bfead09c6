// The theme switch, from the key press (Ctrl+Shift+T) to the last open view repainted, with a chapter
// page of 1 MiB in the reading view and in the enlarged page window over it. Goal: 100 ms or less.
//
//   theme_switch_bench DIR [--runs N]
//       DIR: an installed library (a copy of a disc's CAB folder). The page is the longest chapter of
//       the library, its text repeated to 1 MiB. For each switch (day to sepia, sepia to night, night
//       to day) it prints the median and the longest of N runs (default 9), in milliseconds:
//         frame: until each view's engine has produced a frame with the new look (its frame callback,
//                requestAnimationFrame, after the style change);
//         screen: on an X display (DISPLAY set), until a pixel of each view, read back from the X
//                server, has the new page colour: what the user sees.

#include "bench/window_bench_support.h"
#include "reader/help/help_main2.h"
#include "reader/helpers/qt_text.h"
#include "reader/helpers/reading_look.h"
#include "reader/helpers/web_browser.h"
#include "reader/library/catalogue.h"
#include "reader/library/main_lib.h"
#include "reader/library/reading_view.h"
#include "reader/platform/paths.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tavorin;
using tavorin::bench::epochMs;
using tavorin::bench::median;
using tavorin::bench::wait;

namespace {

// The longest chapter's page, its text repeated until the body holds 1 MiB of characters.
std::string megabyteChapter(const PathResolver& paths) {
    Catalogue c = Catalogue::open(paths);
    uint32_t longest = 0;
    size_t length = 0;
    for (uint32_t recno : c.chapters().physicalOrder()) {
        c.chapters().go(recno);
        if (c.chapters().dsc().size() > length) length = c.chapters().dsc().size(), longest = recno;
    }
    c.chapters().go(longest);
    const std::string one = chapterPageBody(c.chapters());
    std::string body;
    while (body.size() < (1u << 20))
        body += one;
    return body;
}

QRgb expectedBackground(Theme t) {
    if (const auto c = themeColours(t)) return 0xFF000000u | c->background;
    return qRgb(255, 255, 255); // the settings' page colour of the sample disc
}

struct View {
    WebBrowser* web;
    QPoint probe; // a point of the page's margin, on the screen
};

} // namespace

int main(int argc, char** argv) {
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (argc < 2) {
        std::fprintf(stderr, "usage: theme_switch_bench DIR [--runs N]\n");
        return 2;
    }
    int runs = 9;
    if (argc >= 4 && std::string(argv[2]) == "--runs") runs = std::max(1, std::stoi(argv[3]));
    // The user's own look is neither read nor changed.
    const std::filesystem::path config = std::filesystem::temp_directory_path() / "tavorin-theme-bench";
    std::filesystem::create_directories(config);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    if (!getenv("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");

    tavorin::bench::ReaderProcess reader(std::filesystem::absolute(argv[1]), argv);
    ReadingLooks::instance().set(kEarlierUserLook);
    MainLib* w = tavorin::bench::openBrowser(reader.window);
    w->putBody(megabyteChapter(reader.paths));
    if (!w->webBrowser()->waitWholePageIn(60000)) return 1;

    // The enlarged page of the same page, beside the reading view's left part.
    reader.state.BackForwardHelp = fromQ(w->webBrowser()->bodyOuterHtml());
    writeTempPage(reader.state.TempFileHtml1,
                  enlargedPageText(reader.state.html_header, reader.state.BackForwardHelp), tempDirectory());
    reader.state.help_n = reader.state.TempFileHtml1;
    auto* big = new HelpMain2(reader.state, reader.paths);
    reader.window.openModeless(big);
    big->setGeometry(420, 100, 580, 640);
    if (!big->webBrowser()->waitWholePageIn(60000)) return 1;
    big->webBrowser()->setFocus();
    wait(500);

    const std::vector<View> views = {
        {w->webBrowser(), w->webBrowser()->mapToGlobal(QPoint(3, 3))},
        {big->webBrowser(), big->webBrowser()->mapToGlobal(QPoint(3, 3))},
    };
    const bool screen = QGuiApplication::platformName() == "xcb";
    std::printf("theme switch, %d runs, 1 MiB chapter in the reading view and the enlarged page (ms)\n",
                runs);
    std::printf("%-16s %10s %10s %10s %10s\n", "switch", "frame med", "frame max", "screen med",
                "screen max");
    for (int transition = 0; transition < 3; ++transition) {
        std::vector<double> frames, screens;
        for (int run = 0; run < runs; ++run) {
            // To the theme before this switch.
            ReadingLook look = ReadingLooks::instance().current();
            const Theme from = transition == 0 ? Theme::Day : transition == 1 ? Theme::Sepia : Theme::Night;
            look.theme = from;
            ReadingLooks::instance().set(look);
            for (const View& v : views)
                v.web->waitLookPainted(10000);
            wait(300);
            const Theme to = nextTheme(from);
            QElapsedTimer t;
            t.start();
            const double pressed = epochMs();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
            double frame = 0, shown = 0;
            std::vector<bool> seen(views.size(), !screen);
            while (t.elapsed() < 10000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                for (size_t k = 0; k < views.size(); ++k) {
                    if (!seen[k]) {
                        const QRgb c = QGuiApplication::primaryScreen()
                                           ->grabWindow(0, views[k].probe.x(), views[k].probe.y(), 1, 1)
                                           .toImage()
                                           .pixel(0, 0);
                        if ((c | 0xFF000000u) == expectedBackground(to))
                            seen[k] = true, shown = t.nsecsElapsed() / 1e6;
                    }
                }
                if (std::find(seen.begin(), seen.end(), false) == seen.end()) break;
            }
            for (const View& v : views) {
                if (!v.web->waitLookPainted(10000)) return 1;
                frame = std::max(frame, v.web->evaluate("window.__tavLook.paintedAt()").toDouble() - pressed);
            }
            frames.push_back(frame);
            if (screen) screens.push_back(shown);
        }
        const char* names[] = {"day -> sepia", "sepia -> night", "night -> day"};
        auto worst = [](const std::vector<double>& v) {
            return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
        };
        std::printf("%-16s %10.1f %10.1f", names[transition], median(frames), worst(frames));
        if (screen)
            std::printf(" %10.1f %10.1f\n", median(screens), worst(screens));
        else
            std::printf(" %10s %10s\n", "-", "-");
    }
    ReadingLooks::instance().set(kEarlierUserLook);
    reader.window.closeAllForms();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::filesystem::remove_all(config);
    return 0;
}
