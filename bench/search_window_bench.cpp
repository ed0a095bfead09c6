// The full-text search in the real browser window (offscreen), beside the core scan on all cores.
//
//   search_window_bench DIR [--runs N]
//       DIR as `discbuilder --synthetic` writes it. Four terms of the opening mode are searched: the
//       planted marker with 10 results and the words whose chapter counts come nearest to 10,000,
//       100,000 and 200,000. For each: the core scan alone on all cores (no window), and the time from Enter
//       in the search box to the final count shown (the count label painted, the progress window at its
//       final text). Medians over N runs (default 5), in milliseconds.

#include "bench/window_bench_support.h"
#include "reader/helpers/cp1256.h"
#include "reader/helpers/qt_text.h"
#include "reader/helpers/text.h"
#include "reader/helpers/web_browser.h"
#include "reader/library/fulltext.h"
#include "reader/library/main_lib.h"
#include "reader/library/progress_window.h"
#include "reader/library/search_page.h"
#include "reader/platform/font_stand_ins.h"
#include "reader/platform/paths.h"
#include "reader/startup/amadmain_core.h"
#include "reader/startup/app_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using namespace tavorin;
using tavorin::bench::median;
using tavorin::bench::wait;

namespace {

// Chapters holding each blank-separated word (the opening mode's " word "), from one pass.
std::unordered_map<std::string, uint32_t> chapterCounts(ChapterTable& ch) {
    std::unordered_map<std::string, uint32_t> counts;
    std::unordered_set<std::string_view> seen;
    for (uint32_t rec : ch.physicalOrder()) {
        ch.go(rec);
        const std::string text = sp2(ch.dsc());
        seen.clear();
        size_t a = text.find(' ');
        while (a != std::string::npos) {
            const size_t b = text.find(' ', a + 1);
            if (b == std::string::npos) break;
            if (b > a + 1) {
                const std::string_view w(text.data() + a + 1, b - a - 1);
                if (w.find('\r') == std::string_view::npos && seen.insert(w).second) ++counts[std::string(w)];
            }
            a = b;
        }
    }
    return counts;
}

std::string nearest(const std::unordered_map<std::string, uint32_t>& counts, uint32_t target) {
    std::string best;
    uint32_t gap = UINT32_MAX;
    for (const auto& [w, n] : counts)
        if (const uint32_t g = n > target ? n - target : target - n; g < gap || (g == gap && w < best))
            best = w, gap = g;
    return best;
}

struct Row {
    std::string term; // cp1256
    int results = 0;
    std::vector<double> core, window;
};

} // namespace

int main(int argc, char** argv) {
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (argc < 2) {
        std::fprintf(stderr, "usage: search_window_bench DIR [--runs N]\n");
        return 2;
    }
    int runs = 5;
    if (argc >= 4 && std::string(argv[2]) == "--runs") runs = std::max(1, std::atoi(argv[3]));
    const std::filesystem::path dir = std::filesystem::absolute(argv[1]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::ReaderProcess reader(dir, argv);
    AppWindow& window = reader.window;
    MainLib* w = bench::openBrowser(window);
    w->init();
    w->MENU3Click();
    SearchPage* page = w->searchPage();
    ChapterTable& ch = w->catalogue().chapters();

    std::fprintf(stderr, "counting words ...\n");
    const auto counts = chapterCounts(ch);
    std::vector<Row> rows(4);
    rows[0].term = cp1256::fromUtf8("ظثظث");
    rows[1].term = nearest(counts, 10'000);
    rows[2].term = nearest(counts, 100'000);
    rows[3].term = nearest(counts, 200'000); // about every chapter: the tree at its largest

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (Row& r : rows) {
        const fulltext::Query q = fulltext::makeQuery(r.term, 0);
        for (int i = 0; i < runs; ++i) {
            fulltext::ScanOptions o;
            o.threads = cores;
            QElapsedTimer t;
            t.start();
            r.results = fulltext::scan(ch, q, {}, o).count;
            r.core.push_back(t.nsecsElapsed() / 1e6);
        }
        for (int i = 0; i < runs; ++i) {
            page->searchVar()->setText(toQ(r.term));
            wait(600); // the previous progress window has closed
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QElapsedTimer t;
            t.start();
            QCoreApplication::sendEvent(page->searchVar(), &enter);
            // The count and the progress window's last text on the screen.
            page->contor()->repaint();
            for (ProgressWindow* p : window.findChildren<ProgressWindow*>())
                if (p->isVisible()) p->repaint();
            r.window.push_back(t.nsecsElapsed() / 1e6);
            if (page->contor()->text() != QString::number(r.results) ||
                page->treeView()->topLevelItemCount() != r.results) {
                std::fprintf(stderr, "window shows %s results, the core found %d\n",
                             qPrintable(page->contor()->text()), r.results);
                return 1;
            }
        }
    }

    std::printf("machine: %u cores; medians of %d runs, ms\n", cores, runs);
    std::printf("%-10s %9s %12s %16s %8s\n", "term", "results", "core scan", "Enter->count shown", "ratio");
    for (const Row& r : rows)
        std::printf("%-10s %9d %12.1f %16.1f %8.2f\n", cp1256::toUtf8(r.term).c_str(), r.results,
                    median(r.core), median(r.window), median(r.window) / median(r.core));
    std::fflush(stdout);
    window.closeAllForms();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
