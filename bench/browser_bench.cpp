// The library browser on an installed library folder, with the real tree widget and HTML engine.
//
//   browser_bench DIR
//       tree build (core + tree widget), first opening of the book with the most chapters, and chapter
//       pages of 64 KiB, 256 KiB, 1 MiB and 4 MiB (as far as the library holds text) and the chapter
//       "سورة البقرة" when the library has it (a click on its tree node): from the call (or the click)
//       to the first paint that shows text and to the last piece laid out, shown in pieces as the
//       reader does and in one step as it did before (the whole body replaced at once), side by side:
//       medians over 5 runs, in milliseconds. Then, for 1 MiB and 4 MiB, while the rest of the page is
//       laid out: Find of a word on the first screen, the longest time between two frames in the first
//       second, and leaving the page (a 2 KB page put in 1 s and 2 s later, until it is painted),
//       beside a 2 KB page put in while the view is idle. The page font is the one html\main.css names, with
//       the reader's font stand-ins for families that are not installed.
//   browser_bench DIR --show BOOKLINK SECONDS
//       opens the browser with that book selector, opens the first chapter of the active book and
//       stays SECONDS seconds (for screenshots).

#include "bench/window_bench_support.h"
#include "reader/helpers/cp1256.h"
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
#include <QWebEngineScript>

#include <algorithm>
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

struct Shown {
    double firstText = 0; // the first frame painted with text in it
    double whole = 0;     // the last piece laid out
};

// When the page's pieces began, were first painted and were all in, relative to t0.
Shown shownSince(WebBrowser* web, double t0) {
    const QVariantList t = web->evaluate("window.__tavPieces.times()").toList();
    if (t.size() < 3) return {};
    return {t[1].toDouble() - t0, t[2].toDouble() - t0};
}

// Waits until the page's latest body is in and painted, without hurrying the pieces.
void settle(WebBrowser* web) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 120000) {
        const QVariantList v =
            web->evaluate("[window.__tavPieces.state(), window.__tavPieces.times()[1]]").toList();
        if (v.size() == 2 && v[1].toDouble() > 0 && v[0].toInt() >= 0) break;
        wait(2);
    }
}

// The body put in at once, as the reader did before it showed pages in pieces (long text nodes cut
// in the same task), and the time until it is painted and laid out, relative to t0.
Shown putInOneStep(WebBrowser* web, const std::string& body, double t0) {
    web->page()->runJavaScript(QStringLiteral(R"JS(
(function (html) {
  const now = function () { return performance.timeOrigin + performance.now(); };
  window.__oneStep = [0, 0];
  document.body.innerHTML = html;
  const N = 500, w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT), long = [];
  for (let n = w.nextNode(); n; n = w.nextNode()) if (n.data.length > 2 * N) long.push(n);
  for (const n of long) {
    const d = n.data, parts = [];
    let a = 0;
    while (d.length - a > 2 * N) {
      const i = d.indexOf(' ', a + N);
      if (i < 0 || d.length - i <= N) break;
      parts.push(d.slice(a, i + 1));
      a = i + 1;
    }
    if (parts.length) n.replaceWith(...parts, d.slice(a));
  }
  document.body.offsetHeight;
  window.__oneStep[1] = now();
  requestAnimationFrame(function () { setTimeout(function () { window.__oneStep[0] = now(); }, 0); });
})(%1))JS")
                                   .arg(WebBrowser::jsString(toQ(body))),
                               QWebEngineScript::ApplicationWorld);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 120000) {
        const QVariantList v = web->evaluate("window.__oneStep || [0, 0]").toList();
        if (v.size() == 2 && v[0].toDouble() > 0) return {v[0].toDouble() - t0, v[1].toDouble() - t0};
        wait(2);
    }
    return {};
}

template <class F> double timed(F f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

int runBench(MainLib& w) {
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
    size_t textBytes = 0;
    for (uint32_t rec : ch.physicalOrder()) {
        ch.go(rec);
        textBytes += ch.dsc().size() + 1;
    }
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
    struct Row {
        std::string name;
        std::vector<Shown> pieces, oneStep;
    };
    std::vector<Row> rows;
    WebBrowser* web = w.webBrowser();
    auto blank = [&] {
        w.putBody("");
        web->waitRendered();
        wait(30);
    };
    for (auto [name, bytes] : {std::pair{"64 KiB", 64u << 10},
                               {"256 KiB", 256u << 10},
                               {"1 MiB", 1u << 20},
                               {"4 MiB", 4u << 20}}) {
        if (bytes > textBytes) continue;
        const std::string body = chapterPage(bytes);
        Row row{name, {}, {}};
        for (int r = 0; r < runs; ++r) {
            blank();
            double t0 = epochMs();
            w.putBody(body);
            settle(web);
            row.pieces.push_back(shownSince(web, t0));
            blank();
            row.oneStep.push_back(putInOneStep(web, body, epochMs()));
        }
        rows.push_back(std::move(row));
    }

    // While the rest of a long page is laid out: Find of a word on its first screen, the longest time
    // between two frames in its first second, and leaving it (a 2 KB page put in a second after the
    // long one and two seconds after it, until that is painted), beside a 2 KB page put in while the
    // view is idle.
    struct Busy {
        std::string name;
        std::vector<double> frameGap, find, leave, leave2;
    };
    std::vector<Busy> busy;
    const std::string shortBody = chapterPage(2048);
    std::vector<double> idleShort;
    for (int r = 0; r < runs; ++r) {
        blank();
        const double t0 = epochMs();
        w.putBody(shortBody);
        settle(web);
        idleShort.push_back(shownSince(web, t0).firstText);
    }
    const auto painted = [&] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000 && !(web->evaluate("window.__tavPieces.times()[1]").toDouble() > 0))
            wait(2);
    };
    for (auto [name, bytes] : {std::pair{"1 MiB", 1u << 20}, {"4 MiB", 4u << 20}}) {
        if (bytes > textBytes) continue;
        const std::string body = chapterPage(bytes);
        // A word of the first screen: the 30th.
        std::string word;
        {
            const size_t at = body.find("<p align=justify>") + 17;
            size_t a = at;
            for (int k = 0; k < 30; ++k)
                a = body.find(' ', a) + 1;
            word = body.substr(a, body.find(' ', a) - a);
        }
        Busy row{name, {}, {}, {}, {}};
        for (int r = 0; r < runs; ++r) {
            blank();
            w.putBody(body);
            painted();
            wait(200);
            QElapsedTimer t;
            t.start();
            web->find(toQ(word), true);
            row.find.push_back(t.nsecsElapsed() / 1e6);
            settle(web);
            // The frames of the first second, then a short page; then a short page 2 s after the long one.
            for (const int after : {1000, 2000}) {
                blank();
                web->evaluate(
                    "window.__gap = { max: 0, last: 0 }; (function loop(t) { const g = window.__gap; "
                    "if (g.last) g.max = Math.max(g.max, t - g.last); g.last = t; "
                    "if (!g.off) requestAnimationFrame(loop); })(0);");
                w.putBody(body);
                painted();
                wait(after);
                const double gap = web->evaluate("window.__gap.off = true, window.__gap.max").toDouble();
                if (after == 1000) row.frameGap.push_back(gap);
                const double t0 = epochMs();
                w.putBody(shortBody);
                settle(web);
                (after == 1000 ? row.leave : row.leave2).push_back(shownSince(web, t0).firstText);
            }
        }
        busy.push_back(std::move(row));
    }

    // The sample's most read chapter, by a click on its node in the tree.
    const std::string wanted = cp1256::fromUtf8("سورة البقرة");
    int chapterNode = 0;
    for (int i = 1; i <= tree.count() && !chapterNode; ++i)
        if (tree.node(i).parent == 0) {
            w.nodeClick(i); // lists the book's chapters
            for (int k = 1; k <= tree.count(); ++k)
                if (tree.node(k).parent == i && textEquals(alltrim(tree.node(k).text), wanted))
                    chapterNode = k;
        }
    if (chapterNode) {
        Row row{"سورة البقرة", {}, {}};
        for (int r = 0; r < runs; ++r) {
            blank();
            double t0 = epochMs();
            w.nodeClick(chapterNode);
            settle(web);
            row.pieces.push_back(shownSince(web, t0));
            blank();
            t0 = epochMs();
            const ShowResult shown = w.library().nodeClick(chapterNode);
            row.oneStep.push_back(putInOneStep(web, shown.body, t0));
        }
        rows.push_back(std::move(row));
    }

    std::printf("books in tree             %d nodes after the last opening\n", tree.count());
    std::printf("tree build (core+widget)  median %.1f ms  (runs:", median(build));
    for (double v : build)
        std::printf(" %.1f", v);
    std::printf(")\nfirst opening, %zu chapters  median %.1f ms  (runs:", most, median(open));
    for (double v : open)
        std::printf(" %.1f", v);
    std::printf(
        ")\n\nchapter page, ms from the call  first text: one step / pieces   last piece laid out: one "
        "step / pieces\n");
    auto column = [](const std::vector<Shown>& v, double Shown::*m) {
        std::vector<double> x;
        for (const Shown& s : v)
            x.push_back(s.*m);
        return median(x);
    };
    for (const Row& r : rows) {
        std::printf("%-12s %36.0f / %-8.0f %26.0f / %.0f\n", r.name.c_str(),
                    column(r.oneStep, &Shown::firstText), column(r.pieces, &Shown::firstText),
                    column(r.oneStep, &Shown::whole), column(r.pieces, &Shown::whole));
        std::printf("             runs, pieces (first/last):");
        for (const Shown& s : r.pieces)
            std::printf(" %.0f/%.0f", s.firstText, s.whole);
        std::printf("\n             runs, one step (first/last):");
        for (const Shown& s : r.oneStep)
            std::printf(" %.0f/%.0f", s.firstText, s.whole);
        std::printf("\n");
    }
    std::printf("\nwhile the rest is laid out, ms  longest frame gap (first second)   find (a word of the "
                "first screen)   leave after 1 s / 2 s (2 KB page painted)\n");
    for (const Busy& b : busy)
        std::printf("%-12s %34.0f %36.0f %32.0f / %.0f\n", b.name.c_str(), median(b.frameGap), median(b.find),
                    median(b.leave), median(b.leave2));
    std::printf("2 KB page put in while idle, first text: median %.0f ms\n", median(idleShort));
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
        const int rc = runBench(*w);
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
