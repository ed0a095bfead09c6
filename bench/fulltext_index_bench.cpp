// The full-text index over a synthetic library: its build (time on all cores, peak memory, size beside
// the text) and every keystroke of typed terms in every mode, on one core, warm and cold (the index and
// the memo file evicted from the page cache), beside the scan. Run with --help for the arguments.

#include "bench/bench_support.h"
#include "reader/helpers/cp1256.h"
#include "reader/library/catalogue.h"
#include "reader/library/fulltext.h"
#include "reader/library/fulltext_index.h"
#include "reader/platform/paths.h"
#include "tools/discbuilder/synthetic_library.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tavorin;
using namespace tavorin::bench;

namespace {

// Types the terms of a table a prefix at a time and times the search of each prefix, then prints a
// row of medians and maxima for each term. main parses the arguments, has a missing library
// written and a missing index built, and binds itself to one CPU. It then makes two passes: warm
// searches and whole-term scans in this process, then cold searches, each in a child forked by
// coldSearch that sends its Timing back through a pipe. Both passes go through timeSearch and
// gather in one Figures per row. The build has to precede the binding, and the warm pass the cold
// one.
const char* const kHelp =
    R"(Usage: fulltext_index_bench [--library DIR] [--vowelled] [--runs N] [--cpu C] [--no-cold]
                            [--rebuild] [--terms plain|vowelled]

Builds the full-text index of a synthetic library when it has none (or with --rebuild) on all cores,
in a process of its own: wall time, peak resident memory, size beside the text. Then types each term
of the table a letter at a time, in its mode, and times each keystroke's search on one core (the
process bound to CPU C) through the index: the first 20 results and all results, warm (N runs) and
cold (the index and the memo file evicted before each, in a fresh process that opens the index:
the first search of a reader). Medians and maxima over the keystrokes of each row, beside the scan
of the whole term on one core.

  --library DIR   a library as `discbuilder --synthetic` writes it; default: the one of
                  fulltext_search_bench (bench-cache/fulltext-synthetic, written when missing)
  --vowelled      the default library with vowelled Arabic books (bench-cache/fulltext-vowelled)
  --terms T       the plain (Persian and bare Arabic) or the vowelled terms; default by library
  --runs N        warm runs of each keystroke (default 3)
  --cpu C         the CPU of the one-core figures (default: the last the process may use)
  --no-cold       leave out the cold figures
  --rebuild       build the index even when a sound one is there
)";

// An empty terms and a cpu of -1 mean "not given"; main fills them in after the argument loop, as
// their defaults depend on other arguments or on the process. own turns false with --library, and
// then dir is taken as it stands and no library is written.
struct Options {
    fs::path dir;
    bool own = true, vowelled = false, cold = true, rebuild = false;
    std::string terms;
    int runs = 3, cpu = -1;
};

// Walks the affinity mask upwards, so the last hit is the highest CPU allowed: a process held to
// CPUs 2 to 5 gets 5. When the mask can't be read the answer is 0.
int lastCpu() {
    cpu_set_t set;
    CPU_ZERO(&set);
    int last = 0;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set)) last = c;
    return last;
}

// One search's figures: ms to the 20th result (or the last when fewer), ms to the end, results.
struct Timing {
    // -1 stands for "not measured": Stats::add drops it, so a cold child that failed adds no
    // sample instead of a false zero.
    double first = -1, all = -1;
    int count = 0;
};

// With a null index the same call times the plain scan, which is how main gets its comparison
// figure.
Timing timeSearch(ChapterTable& chapters, const fulltext::Query& q, const fulltext::SearchIndex* index) {
    Timing t;
    const auto t0 = Clock::now();
    // The hook looks for a count of exactly 20 and leaves first alone otherwise, so one clock
    // serves both figures.
    fulltext::ScanHooks hooks;
    hooks.found = [&](const fulltext::Hit& h) {
        if (h.count == 20) t.first = msSince(t0);
    };
    fulltext::ScanOptions opt;
    // One thread here goes with the binding to one CPU; more threads would only share that CPU.
    opt.threads = 1;
    opt.index = index;
    t.count = fulltext::scan(chapters, q, hooks, opt).count;
    t.all = msSince(t0);
    // A search with 7 results never meets the count of 20, so its first figure is the time of the
    // whole search.
    if (t.first < 0) t.first = t.all;
    return t;
}

// A cold first search in a fresh process: the index and the memo file out of the page cache, the index
// opened as the reader opens it at its first search.
Timing coldSearch(const fs::path& dir, const fs::path& indexPath, const fs::path& memo,
                  const fulltext::Query& q, int cpu) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        bindTo(cpu);
        // The catalogue is opened before the eviction and before the clock starts: its opening is
        // not part of the figures, and it can't bring pages back after the files were evicted.
        Catalogue c = Catalogue::open(PathResolver(dir));
        evict(indexPath);
        evict(memo);
        const auto t0 = Clock::now();
        const auto index = fulltext::SearchIndex::openBeside(c.chapters());
        // timeSearch starts a clock of its own, so the time to open the index is added to both
        // figures: 3 ms to open, the 20th result at 5 ms and the end at 9 ms give 8 and 12.
        const double opened = msSince(t0);
        Timing t = timeSearch(c.chapters(), q, index.get());
        t.first += opened;
        t.all += opened;
        (void)!write(fds[1], &t, sizeof t);
        // _exit skips the flush of stdio buffers. The child inherits whatever the parent has
        // printed but not yet written, and a normal exit would write it a second time.
        _exit(0);
    }
    // The parent gives up its write end before reading; with it open, a child that died without
    // writing would leave the read waiting for ever.
    close(fds[1]);
    Timing t;
    // A child that ended early gives a short read, and the reset to {} brings back the -1 figures.
    // Raw bytes will do for the transfer, as both ends are the same program and Timing holds only
    // numbers.
    if (read(fds[0], &t, sizeof t) != sizeof t) t = {};
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return t;
}

// The index built in a process of its own: wall seconds and peak resident memory.
void build(const fs::path& dir) {
    // The wall time runs from before the fork to after the wait, so it takes in the opening of the
    // catalogue as well as the build.
    const auto t0 = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // Caught inside the child, so that a failure ends this process here instead of unwinding
        // into main's handler and running the rest of main's exit a second time.
        try {
            Catalogue c = Catalogue::open(PathResolver(dir));
            const fulltext::IndexBuildReport r =
                fulltext::buildIndex(c.chapters(), fulltext::indexPathFor(c.chapters()));
            // The text size is raised to at least 1 before the division, so an empty library
            // prints a ratio instead of dividing by zero.
            std::printf(
                "index: %u chapters, %u words, %u parts on %u threads, %.3f GiB for %.3f GiB of text (%.3f "
                "x)\n",
                r.chapters, r.words, r.parts, r.threads, static_cast<double>(r.indexBytes) / (1 << 30),
                static_cast<double>(r.textBytes) / (1 << 30),
                static_cast<double>(r.indexBytes) / static_cast<double>(std::max<uint64_t>(r.textBytes, 1)));
            // Needed because _exit below does not flush: with stdout sent to a file or pipe the
            // report would be lost.
            std::fflush(stdout);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "fulltext_index_bench: %s\n", e.what());
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    rusage ru{};
    // wait4 gives the resources of this one child, so the peak is the build's and not the
    // benchmark's own. Linux counts ru_maxrss in KiB, hence the division by 1024 for MiB.
    wait4(child, &status, 0, &ru);
    std::printf("index built in %.1f s, peak resident memory %.0f MiB\n", msSince(t0) / 1000,
                static_cast<double>(ru.ru_maxrss) / 1024);
}

// The term is kept as UTF-8 for printing and turned into cp1256 where it is searched.
struct Row {
    const char* label;
    const char* utf8;
    int mode;
};

// The term's keystrokes: its prefixes, a character at a time (cp1256 has one byte a character).
std::vector<std::string> keystrokes(const std::string& typed) {
    std::vector<std::string> out;
    // A prefix that ends in a space is left out, as the space adds no letter to search for: "ab
    // cd" gives "a", "ab", "ab c" and "ab cd", four keystrokes for five characters.
    for (size_t n = 1; n <= typed.size(); ++n)
        if (typed[n - 1] != ' ') out.push_back(typed.substr(0, n));
    return out;
}

// Samples of one column. With none, median and max return -1, which cell prints as a dash.
struct Stats {
    std::vector<double> v;
    void add(double x) {
        if (x >= 0) v.push_back(x);
    }
    // Sorts a copy, so the method stays const. An even number of samples gives the mean of the
    // middle two: 1, 2, 4 and 9 give 3.
    double median() const {
        if (v.empty()) return -1;
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        return s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
    }
    double max() const { return v.empty() ? -1 : *std::max_element(v.begin(), v.end()); }
};

// Two decimals below 10 and one from there on: 0.4 prints as 0.40 and 12.34 as 12.3.
std::string cell(double v) {
    char b[32];
    if (v < 0) return "-";
    std::snprintf(b, sizeof b, v < 10 ? "%.2f" : "%.1f", v);
    return b;
}

} // namespace

// Returns 0 after a full run or the help text, 1 when the benchmark fails and 2 for wrong
// arguments.
int main(int argc, char** argv) {
    const fs::path buildDir = TAVORIN_BUILD_DIR;
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "--no-cold") {
            o.cold = false;
        } else if (a == "--rebuild") {
            o.rebuild = true;
        } else if (a == "--vowelled") {
            // With --library this flag only picks the default terms, since no library of its own
            // is written then.
            o.vowelled = true;
        } else if (i + 1 >= argc) {
            // The flags without a value are tested above, so they may stand last; in the branches
            // below argv[i + 1] is known to exist.
            std::fprintf(stderr, "fulltext_index_bench: %s needs a value (--help lists the arguments)\n",
                         a.c_str());
            return 2;
        } else if (a == "--library") {
            o.dir = argv[++i];
            o.own = false;
        } else if (a == "--terms") {
            o.terms = argv[++i];
        } else if (a == "--runs") {
            // atoi gives 0 for text that is no number; the floor of 1 keeps at least one warm run,
            // from which the medians and the result count come.
            o.runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--cpu") {
            o.cpu = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "fulltext_index_bench: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    // Settled after the loop, so that --vowelled works wherever it stands among the arguments.
    if (o.own) o.dir = buildDir / "bench-cache" / (o.vowelled ? "fulltext-vowelled" : "fulltext-synthetic");
    if (o.terms.empty()) o.terms = o.vowelled ? "vowelled" : "plain";
    if (o.cpu < 0) o.cpu = lastCpu();
    try {
        // The stamp is written after the library, so a writing that was broken off leaves none and
        // is done again at the next run.
        if (o.own && !fs::exists(o.dir / kStamp)) {
            // fulltext_search_bench uses the same folders and stamp and passes the same sizes.
            // Changed in one place only, the library would depend on which benchmark ran first.
            disc::writeSyntheticLibrary(o.vowelled ? static_cast<int>(kBooks) : 500,
                                        static_cast<int>(kChapters), 1ull << 30, o.dir, 1, o.vowelled);
            std::ofstream(o.dir / kStamp) << "built\n";
        }
        const PathResolver paths(o.dir);
        const fs::path memo = paths.resolve("data\\LibList.fpt");
        {
            // This catalogue and index serve only to test whether a usable index is there. The
            // block closes them, and the ones measured are opened afresh after a possible build.
            Catalogue c = Catalogue::open(paths);
            std::string why;
            const auto index =
                fulltext::SearchIndex::open(c.chapters(), fulltext::indexPathFor(c.chapters()), why);
            if (o.rebuild || !index) build(o.dir);
        }
        Catalogue c = Catalogue::open(paths);
        const fs::path indexPath = fulltext::indexPathFor(c.chapters());
        std::printf("library %s: memo %.3f GiB, index %.3f GiB (%.3f x); one core: CPU %d; %d warm runs\n",
                    o.dir.c_str(), static_cast<double>(fs::file_size(memo)) / (1 << 30),
                    static_cast<double>(fs::file_size(indexPath)) / (1 << 30),
                    static_cast<double>(fs::file_size(indexPath)) / static_cast<double>(fs::file_size(memo)),
                    o.cpu, o.runs);
        // The CPU binding is inherited over fork, so it comes after build, whose threads would
        // otherwise all share this one CPU.
        bindTo(o.cpu);
        // Opened once and outside the clock: the warm figures leave out the opening that the cold
        // ones include.
        const auto index = fulltext::SearchIndex::openBeside(c.chapters());
        if (!index) return 1;

        const std::vector<Row> plain = {
            {"rare word", "لعابدارهايشان", 1},
            {"planted", "ظثظث", 0},
            {"common word", "است", 0},
            {"common word", "است", 1},
            {"two words", "در اين", 0},
            {"two words", "در اين", 1},
            {"phrase", "در اين", 2},
            {"phrase", "به اين ترتيب", 2},
            {"rare phrase", "است كه در", 2},
            {"planted phrase", "ضغضغ ژظژظ", 2},
            {"Arabic", "الله", 0},
            {"Arabic", "الله", 1},
            {"Arabic phrase", "الذين امنوا", 2},
        };
        const std::vector<Row> vowelled = {
            {"bare word", "الله", 0},      {"bare word", "الله", 1}, {"bare phrase", "الذين امنوا", 2},
            {"bare words", "قال موسى", 1}, {"vowelled", "اللَّهِ", 1},  {"vowelled phrase", "قَالَ مُوسَى", 2},
            {"bare rare", "ظثظث", 0},
        };
        const std::vector<Row>& rows = o.terms == "vowelled" ? vowelled : plain;
        std::printf("\n%-15s %-14s %4s %5s %8s | %14s %14s | %14s %14s | %9s\n", "row", "term", "mode",
                    "keys", "results", "first 20 warm", "all warm", "first 20 cold", "all cold", "scan 1c");
        std::printf("%-15s %-14s %4s %5s %8s | %6s %7s %6s %7s | %6s %7s %6s %7s | %9s\n", "", "", "", "", "",
                    "med", "max", "med", "max", "med", "max", "med", "max", "ms");
        // The warm runs first: a cold run evicts the files, which would leave the next warm run cold.
        struct Figures {
            // fw and aw take the warm times to the 20th result and to the end, fc and ac the cold
            // ones; scan is a single run of the whole term.
            Stats fw, aw, fc, ac;
            int results = 0;
            double scan = -1;
        };
        std::vector<Figures> figures(rows.size());
        // Pooled over all rows, for the summary line under the table.
        Stats allFirstWarm, allFirstCold;
        for (size_t i = 0; i < rows.size(); ++i) {
            const std::string typed = cp1256::fromUtf8(rows[i].utf8);
            Figures& f = figures[i];
            for (const std::string& k : keystrokes(typed))
                for (int run = 0; run < o.runs; ++run) {
                    const Timing t =
                        timeSearch(c.chapters(), fulltext::makeQuery(k, rows[i].mode), index.get());
                    f.fw.add(t.first);
                    f.aw.add(t.all);
                    allFirstWarm.add(t.first);
                    // Overwritten at each search, so it ends as the count for the longest prefix,
                    // the whole term. Only that count can be set against the scan below.
                    f.results = t.count;
                }
            const Timing scanned =
                timeSearch(c.chapters(), fulltext::makeQuery(typed, rows[i].mode), nullptr);
            f.scan = scanned.all;
            // A difference is printed and the run goes on, so the figures of the other rows are
            // still had.
            if (scanned.count != f.results)
                std::printf("  MISMATCH in %s: the scan found %d, the index %d\n", rows[i].label,
                            scanned.count, f.results);
        }
        // One cold run for each keystroke, whatever --runs says; with --no-cold the loop ends at
        // once and the cold columns show dashes.
        for (size_t i = 0; i < rows.size() && o.cold; ++i)
            for (const std::string& k : keystrokes(cp1256::fromUtf8(rows[i].utf8))) {
                const Timing t =
                    coldSearch(o.dir, indexPath, memo, fulltext::makeQuery(k, rows[i].mode), o.cpu);
                figures[i].fc.add(t.first);
                figures[i].ac.add(t.all);
                allFirstCold.add(t.first);
            }
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row& r = rows[i];
            const Figures& f = figures[i];
            std::printf("%-15s %-14s %4d %5zu %8d | %6s %7s %6s %7s | %6s %7s %6s %7s | %9s\n", r.label,
                        r.utf8, r.mode, keystrokes(cp1256::fromUtf8(r.utf8)).size(), f.results,
                        cell(f.fw.median()).c_str(), cell(f.fw.max()).c_str(), cell(f.aw.median()).c_str(),
                        cell(f.aw.max()).c_str(), cell(f.fc.median()).c_str(), cell(f.fc.max()).c_str(),
                        cell(f.ac.median()).c_str(), cell(f.ac.max()).c_str(), cell(f.scan).c_str());
        }
        std::printf("\nevery keystroke: first 20 warm median %s max %s ms; cold median %s max %s ms\n",
                    cell(allFirstWarm.median()).c_str(), cell(allFirstWarm.max()).c_str(),
                    cell(allFirstCold.median()).c_str(), cell(allFirstCold.max()).c_str());
        std::printf(
            "goals: first 20 <= 10 ms warm and <= 100 ms cold; all results <= 50 ms up to 10,000 results\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fulltext_index_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
