// The library browser on an installed library folder, with the real tree widget and HTML engine.
//
//   browser_bench DIR
//       tree build (core + tree widget), first opening of the book with the most chapters, and chapter
//       pages of 64 KiB, 256 KiB and 1 MiB shown until the engine has rendered them: medians over 5
//       runs, in milliseconds. The page font is the one html\main.css names, with the reader's font
//       stand-ins for families that are not installed.
//   browser_bench DIR --show BOOKLINK SECONDS
//       opens the browser with that book selector, opens the first chapter of the active book and
//       stays SECONDS seconds (for screenshots).

#include "reader/helpers/qt_text.h"
#include "reader/helpers/text.h"
#include "reader/helpers/web_browser.h"
#include "reader/library/main_lib.h"
#include "reader/platform/font_stand_ins.h"
#include "reader/platform/paths.h"
#include "reader/startup/amadmain_core.h"
#include "reader/startup/app_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tavorin;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void wait(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

template <class F> double timed(F f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

int bench(MainLib& w) {
    constexpr int runs = 5;
    const TreeModel& tree = w.library().tree();

    // The book with the most chapters, from the chapter order.
    ChapterTable& ch = w.catalogue().chapters();
    std::string biggest;
    size_t most = 0;
    {
        const auto& order = ch.indexOrder();
        size_t i = 0;
        while (i < order.size()) {
            ch.go(order[i]);
            const std::string code(rtrim(ch.codebook()));
            size_t j = i;
            while (j < order.size() && (ch.go(order[j]), rtrim(ch.codebook()) == code))
                ++j;
            if (j - i > most) most = j - i, biggest = code;
            i = j;
        }
    }

    std::vector<double> build, open;
    for (int r = 0; r < runs; ++r) {
        build.push_back(timed([&] { w.combo1Change(0); }));
        wait(50);
        int node = 0;
        for (int i = 1; i <= tree.count() && !node; ++i)
            if (const std::string& k = tree.node(i).key;
                tree.node(i).parent == 0 && textEquals(std::string_view(k).substr(0, k.size() - 1), biggest))
                node = i;
        if (!node) {
            std::fprintf(stderr, "book %s not in the tree\n", biggest.c_str());
            return 1;
        }
        open.push_back(timed([&] { w.nodeClick(node); }));
        wait(50);
    }

    // A chapter page as the tree shows it, its text made of chapter texts up to the size: one running
    // paragraph (carriage returns read as blanks).
    auto chapterPage = [&](size_t bytes) {
        std::string text;
        for (uint32_t rec : ch.physicalOrder()) {
            if (text.size() >= bytes) break;
            ch.go(rec);
            text += std::string(ch.dsc()) + "\r";
        }
        text.resize(bytes);
        return "<font color=Green><B><center>" + std::string(alltrim(ch.name())) +
               "</center></b></font><BR><p align=justify>" + text + "</p>";
    };
    struct Size {
        const char* name;
        size_t bytes;
        std::vector<double> ms;
        QString inside;
    };
    std::vector<Size> sizes = {
        {"64 KiB", 64u << 10, {}, {}}, {"256 KiB", 256u << 10, {}, {}}, {"1 MiB", 1u << 20, {}, {}}};
    for (Size& sz : sizes) {
        const std::string body = chapterPage(sz.bytes);
        for (int r = 0; r < runs; ++r) {
            w.putBody("<p>empty</p>");
            w.webBrowser()->waitRendered();
            sz.ms.push_back(timed([&] {
                w.putBody(body);
                w.webBrowser()->waitRendered(120000);
            }));
        }
        // Where the time goes inside the engine: parsing the body, laying it out.
        sz.inside = w.webBrowser()
                        ->evaluate("(function(){const t0=performance.now(); document.body.innerHTML=" +
                                       WebBrowser::jsString(toQ(body)) +
                                       "; const t1=performance.now(); document.body.scrollHeight;"
                                       "return 'parse '+(t1-t0).toFixed(0)+' ms, layout '+"
                                       "(performance.now()-t1).toFixed(0)+' ms';})()",
                                   120000)
                        .toString();
    }

    std::printf("books in tree             %d nodes after the last opening\n", tree.count());
    std::printf("tree build (core+widget)  median %.1f ms  (runs:", median(build));
    for (double v : build)
        std::printf(" %.1f", v);
    std::printf(")\nfirst opening, %zu chapters  median %.1f ms  (runs:", most, median(open));
    for (double v : open)
        std::printf(" %.1f", v);
    std::printf(")\n");
    for (const Size& sz : sizes) {
        std::printf("%-8s chapter page rendered  median %.1f ms  (runs:", sz.name, median(sz.ms));
        for (double v : sz.ms)
            std::printf(" %.1f", v);
        std::printf("; %s)\n", sz.inside.toUtf8().constData());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (argc < 2) {
        std::fprintf(stderr, "usage: browser_bench DIR [--show BOOKLINK SECONDS]\n");
        return 2;
    }
    const std::filesystem::path dir = std::filesystem::absolute(argv[1]);
    std::filesystem::current_path(dir);
    int qargc = 1;
    installFontStandIns();
    QApplication app(qargc, argv);

    SharedState state;
    PathResolver paths(dir);
    amadmainFiles(paths, state);
    AppWindow window(state, paths);
    window.show();

    const bool show = argc >= 5 && std::string(argv[2]) == "--show";
    if (show) state.booklink = argv[3];
    auto* w = new MainLib(state, paths);
    window.openModeless(w);
    while (!w->webBrowser()->loaded())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    w->init();
    if (!show) {
        const int rc = bench(*w);
        std::fflush(stdout);
        window.closeAllForms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return rc;
    }

    const TreeModel& tree = w->library().tree();
    const int sel = tree.selected();
    if (sel > 0 && tree.node(sel).parent == 0)
        for (int i = 1; i <= tree.count(); ++i)
            if (tree.node(i).parent == sel) {
                w->nodeClick(i);
                break;
            }
    QTimer::singleShot(std::stoi(argv[4]) * 1000, &app, &QApplication::quit);
    const int rc = app.exec();
    window.closeAllForms();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return rc;
}
