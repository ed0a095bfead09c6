// Full-text search over a 1 GiB library, whole searches beside ripgrep and grep over the same memo
// file, measured side by side in one run, repeated, medians: warm on one core and on all cores, in this
// process and through tavorin-cli, and cold (the library's own files evicted from the page cache) beside
// the time dd takes to read the memo file cold. Then bare Arabic words over a library whose Arabic books
// are vowelled, beside the exact comparison of the same terms, and over the same library written as
// the Uthmani script writes it, with references. Run with --help for the arguments.

#include "bench/bench_support.h"
#include "reader/helpers/cp1256.h"
#include "reader/library/catalogue.h"
#include "reader/library/fulltext.h"
#include "reader/platform/paths.h"
#include "tools/discbuilder/synthetic_library.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tavorin;
using namespace tavorin::bench;

namespace {

// Prints up to three tables of search times: plain, vowelled and references, run in that order by
// main unless --only names one. A table has its library written when missing, repeats its
// measurements and keeps the wall times in a Samples by column name until the medians are printed.
// search runs a scan in a forked child that returns Figures through a pipe, while runProgram times
// outside programs and counts their output lines. Result counts are compared along the way, and a
// difference is printed without stopping the run. Measurements share one page cache, so their
// order decides what is cold or warm.
constexpr uint64_t kTextBytes = 1ull << 30;
constexpr int kPlainBooks = 500; // as `discbuilder --synthetic 500 200000 1073741824` writes it

const char* const kHelp =
    R"(Usage: fulltext_search_bench [--library DIR] [--vowelled-library DIR] [--references-library DIR]
                             [--only plain|vowelled|references] [--row LABEL]... [--runs N] [--cpu C]
                             [--threads N]
                             [--cli FILE] [--also-cli FILE] [--no-cold]

Times whole full-text searches over a 1 GiB library of 200,000 chapters.

The plain table has four rows: a rare word (mode 1), a common word (mode 1), two words (mode 1)
and a two-word phrase (mode 2). For each row, side by side in one run and repeated (medians):
  in process, one core      the scan with one thread, the process bound to CPU C
  in process, all cores     the scan with its default thread count (the CPUs the process may use)
  tavorin-cli, one core     `tavorin-cli search` bound to CPU C, its output read through a pipe
  tavorin-cli, all cores    the same, unbound
  ripgrep, one core         rg -j1 --mmap -c over the term's cp1256 bytes (when rg is installed)
  grep, one core            LC_ALL=C grep -F -c
  cold                      the same in process (one core, all cores), tavorin-cli and ripgrep after
                            the library's own files were synced and evicted from the page cache
                            (posix_fadvise DONTNEED; the system's other caches are left alone),
                            beside `dd bs=1M` reading the memo file cold
Every run of a row starts cold, so that the warm runs find the page cache as the first search
left it. The vowelled table then times bare words over a vowelled library beside the exact
comparison of the same terms (one thread and N threads); the references table the same bare words
over that library and over the same one with references (`discbuilder --synthetic ... --vowel-arabic
--references`: the same words as the Uthmani script writes them), which must find as many.

  --library DIR           a library as `discbuilder --synthetic` writes it; default: one written
                          once below the build folder (bench-cache/fulltext-synthetic, 500 books)
  --vowelled-library DIR  likewise with --vowel-arabic; default bench-cache/fulltext-vowelled
  --references-library DIR likewise with --vowel-arabic --references; default
                          bench-cache/fulltext-references
  --only plain|vowelled|references
                          run one of the three tables
  --row LABEL             a row of the vowelled and references tables ("two alefs"); several may
                          be given; default: every row
  --runs N                repetitions of each measurement (default 5)
  --cpu C                 the CPU of the one-core columns (default: the last the process may use)
  --threads N             threads of the vowelled table's parallel column (default: all CPUs)
  --cli FILE              the tavorin-cli to time (default: the one of this build)
  --also-cli FILE         another tavorin-cli timed beside it (an earlier build, say)
  --no-cold               leave out the cold columns (each row still starts with the page cache
                          as the first search leaves it)
  --help                  this text; runs nothing
)";

// The own flags turn false when a folder is given, and such a folder is never written to by the
// ensuring steps. A cpu of -1 and threads of 0 mean "not given" and are settled where they are
// used, from the CPUs the process may run on.
struct Options {
    fs::path dir, vowelledDir, referencesDir;
    bool own = true, ownVowelled = true, ownReferences = true;
    std::string only;
    std::vector<std::string> rows; // labels of the vowelled and references tables' rows to run; all when none
    int runs = 5;
    int cpu = -1;
    unsigned threads = 0;
    fs::path cli, alsoCli;
    bool cold = true;
};

// ---- processes and the page cache ----

std::vector<int> allowedCpus() {
    // Gives the CPUs in rising order, so back() is the highest. The list is empty when the mask
    // can't be read, and the callers then fall back to CPU 0 or to one thread.
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> out;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set)) out.push_back(c);
    return out;
}

// The paths are resolved once, when the object is made. tables repeats the memo as its first
// entry, so that evictAll and warmAll cover it together with the two .dbf files.
struct Library {
    fs::path dir, memo, tables[3];
    explicit Library(const fs::path& d) : dir(d) {
        const PathResolver r(d);
        memo = r.resolve("data\\LibList.fpt");
        tables[0] = memo;
        tables[1] = r.resolve("data\\LibList.dbf");
        tables[2] = r.resolve("data\\LibMain.dbf");
    }
    // To be called before each cold measurement, since any search reads the files back into the
    // page cache.
    void evictAll() const {
        for (const fs::path& f : tables)
            evict(f);
    }
    void warmAll() const {
        for (const fs::path& f : tables)
            warm(f);
    }
};

// A program run to its end, bound to cpu (-1: unbound), its standard output read and its lines
// counted. Wall time in ms.
double runProgram(std::vector<std::string> args, int cpu, long* lines = nullptr, std::string* out = nullptr) {
    int pipefd[2];
    // -1 means "no figure" throughout: Samples::add drops it, and a column without samples prints
    // a dash.
    if (pipe(pipefd) != 0) return -1;
    // The clock starts before the fork, so process start, loading and the passing of the output
    // all count, unlike the in-process figures, which time the scan alone.
    const auto t0 = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // Bound before execvp, as the CPU binding outlives the change of program.
        bindTo(cpu);
        dup2(pipefd[1], 1);
        close(pipefd[0]);
        close(pipefd[1]);
        // Messages on stderr are thrown away, such as the transfer statistics dd prints at its
        // end, so they don't land in the middle of the table.
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, 2);
        // execvp wants pointers to writable characters and a null pointer at the end. args is
        // taken by value, so the strings belong to this call.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // In the C locale grep compares bytes. The memo holds cp1256 text, which a UTF-8 locale
        // would see as broken characters.
        setenv("LC_ALL", "C", 1);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails, for instance because the program is not installed; 127
        // is the code the parent reads as "did not run".
        _exit(127);
    }
    // Without this close the parent would itself hold a write end, and the read loop would never
    // see the end of the output.
    close(pipefd[1]);
    // Static, so the 64 KiB are allocated once and not in every timed call; two calls must not run
    // at the same time.
    static std::vector<char> buf(1 << 16);
    long n = 0;
    // The output is drained before waitpid: a child with more to say than the pipe holds would
    // block on its write, and the parent would wait for it without end.
    for (ssize_t got; (got = read(pipefd[0], buf.data(), buf.size())) > 0;) {
        n += std::count(buf.data(), buf.data() + got, '\n');
        if (out && out->size() < 256) out->append(buf.data(), static_cast<size_t>(got));
    }
    close(pipefd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    const double ms = msSince(t0);
    if (lines) *lines = n;
    // Exit codes other than 127 count as a good run, since grep and ripgrep return 1 when nothing
    // matches. A program ended by a signal gives -1.
    return WIFEXITED(status) && WEXITSTATUS(status) != 127 ? ms : -1;
}

// A missing program fails in execvp, exits with 127 and so comes back as -1; the time itself is
// not used.
bool installed(const char* program) {
    return runProgram({program, "--version"}, -1) >= 0;
}

// ---- the search in a fresh process ----

struct Figures {
    double wallMs = 0, firstMs = -1;
    int count = 0;
    long rssGrowKb = 0, anonGrowKb = 0;
};

// One search in a fresh process (so that its memory growth shows), bound to cpu (-1: unbound),
// with the given thread count (0: the scan's default).
Figures search(const fs::path& dir, const fulltext::Query& q, unsigned threads, int cpu = -1) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipefd[0]);
        bindTo(cpu);
        // Opened before the clock and before the memory baseline, so neither the time nor the
        // growth includes the opening of the catalogue.
        Catalogue c = Catalogue::open(PathResolver(dir));
        // VmRSS also counts the resident pages of mapped files, RssAnon only memory such as heap
        // and stacks. Keeping both tells a search that maps the memo from one that copies it.
        const long rss0 = statusKb("VmRSS"), anon0 = statusKb("RssAnon");
        Figures f;
        long rssPeak = rss0, anonPeak = anon0;
        // Keeps the highest values seen, as memory freed before the end would not show in a single
        // reading after the scan.
        auto sample = [&] {
            rssPeak = std::max(rssPeak, statusKb("VmRSS"));
            anonPeak = std::max(anonPeak, statusKb("RssAnon"));
        };
        const auto t0 = Clock::now();
        auto lastSample = t0;
        auto maybeSample = [&] {
            // Reading the memory figures costs time inside the measured span, so it is done at
            // most once in 20 ms however often the hooks are called.
            if (Clock::now() - lastSample > std::chrono::milliseconds(20)) {
                sample();
                lastSample = Clock::now();
            }
        };
        fulltext::ScanHooks hooks;
        // firstMs is set by the first hit only; later hits just give a chance to sample.
        hooks.found = [&](const fulltext::Hit&) {
            if (f.firstMs < 0) f.firstMs = msSince(t0);
            maybeSample();
        };
        // Always answers false, so the scan runs to its end. The hook is there for the sampling,
        // which would otherwise depend on hits being found.
        hooks.cancelled = [&] {
            maybeSample();
            return false;
        };
        fulltext::ScanOptions opt;
        opt.threads = threads;
        const fulltext::ScanSummary s = fulltext::scan(c.chapters(), q, hooks, opt);
        // Taken before the last sample, so that reading the memory figures is not added to the
        // search.
        f.wallMs = msSince(t0);
        // A search shorter than 20 ms takes no sample through the hooks; without this one its
        // growth would show as zero.
        sample();
        f.count = s.count;
        f.rssGrowKb = rssPeak - rss0;
        f.anonGrowKb = anonPeak - anon0;
        (void)!write(pipefd[1], &f, sizeof f);
        // Leaves without flushing stdio: table lines still buffered from the parent would
        // otherwise be printed twice.
        _exit(0);
    }
    close(pipefd[1]);
    Figures f;
    // A child that died before writing gives a short read, and the -1 keeps its time out of the
    // medians.
    if (read(pipefd[0], &f, sizeof f) != sizeof f) f.wallMs = -1;
    close(pipefd[0]);
    waitpid(child, nullptr, 0);
    return f;
}

// ---- the competitors' arguments ----

// What grep and ripgrep are given for a query: each text the mode needs, as stored (not folded).
std::vector<std::string> patterns(const std::string& typed, int mode) {
    // Mode 2 is a phrase, so the typed text goes as one pattern, spaces included.
    if (mode == 2) return {typed};
    std::vector<std::string> out;
    // Mode 1 takes a word wherever it stands, also inside a longer one, while mode 0 puts a space
    // on both sides to get whole words. Two words typed in mode 1 give two patterns, in mode 2
    // one.
    for (const std::string& w : fulltext::splitWords(typed))
        out.push_back(mode == 1 ? w : " " + w + " ");
    return out;
}

// ripgrep takes bytes that are not UTF-8 only as escapes in a pattern with Unicode off.
std::string rgPattern(const std::string& bytes) {
    // Every byte is escaped, so none can act as a regular expression sign: the cp1256 alef, byte
    // C7, becomes \xC7.
    std::string p = "(?-u)";
    char hex[8];
    // unsigned matters here: where char is signed, C7 would widen to a negative int and print as
    // FFFFFFC7.
    for (unsigned char c : bytes) {
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        p += hex;
    }
    return p;
}

std::vector<std::string> grepArgs(const fs::path& memo, const std::vector<std::string>& needles) {
    // Each needle follows its own -e, so a line counts when any of them is in it, and a needle
    // starting with a dash is not taken for an option.
    std::vector<std::string> a = {"grep", "-F", "-c"};
    for (const std::string& n : needles)
        a.insert(a.end(), {"-e", n});
    a.push_back(memo.string());
    return a;
}

std::vector<std::string> rgArgs(const fs::path& memo, const std::vector<std::string>& needles) {
    // --no-config keeps a user's own ripgrep settings from changing what is timed, and -j1 holds
    // it to one thread, to match the one-core scan.
    std::vector<std::string> a = {"rg", "-j1", "--mmap", "-c", "--no-config"};
    for (const std::string& n : needles)
        a.insert(a.end(), {"-e", rgPattern(n)});
    a.push_back(memo.string());
    return a;
}

std::vector<std::string> cliArgs(const fs::path& cli, const fs::path& dir, const std::string& typed,
                                 int mode) {
    // The term goes as one argument in its cp1256 bytes. No shell stands between, so the spaces of
    // a phrase need no quoting.
    return {cli.string(), "--dir", dir.string(), "--raw", "search", "--mode", std::to_string(mode), typed};
}

// ---- figures ----

// Samples of each column, by name; medians at the end.
class Samples {
public:
    // The first sample of a name makes its column. Negative values, the failed runs, are left out.
    void add(const std::string& column, double v) {
        if (v >= 0) values_[column].push_back(v);
    }
    // An unknown name gives -1, as does a column without samples, so the tables can ask for
    // columns that were not measured. Samples 10, 20, 30 and 50 give 25, the mean of the middle
    // two.
    double median(const std::string& column) const {
        auto it = values_.find(column);
        if (it == values_.end() || it->second.empty()) return -1;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

private:
    std::map<std::string, std::vector<double>> values_;
};

// Whole milliseconds, and a dash for a figure that is missing.
std::string cell(double v) {
    char b[32];
    if (v < 0) return "-";
    std::snprintf(b, sizeof b, "%.0f", v);
    return b;
}

// A dash when either side is missing or the divisor is zero; 120 over 150 gives 0.80.
std::string ratio(double a, double b) {
    char r[32];
    if (a < 0 || b <= 0) return "-";
    std::snprintf(r, sizeof r, "%.2f", a / b);
    return r;
}

struct Row {
    const char* label;
    std::string typed; // cp1256
    int mode;
};

// The machine is shared: its load is printed with the figures.
std::string loadAverage() {
    // The first three fields are the averages over 1, 5 and 15 minutes. Where the file can't be
    // read the strings stay empty, and the line prints blank.
    std::ifstream f("/proc/loadavg");
    std::string a, b, c;
    f >> a >> b >> c;
    return a + " " + b + " " + c;
}

// Each row is measured in every way within a run, and the next run starts over from the first row.
// The figures are then put together in two tables, warm and cold.
void plainTable(const Options& o) {
    if (o.own && !fs::exists(o.dir / kStamp)) {
        const auto t0 = Clock::now();
        disc::writeSyntheticLibrary(kPlainBooks, static_cast<int>(kChapters), kTextBytes, o.dir, 1, false);
        // Written last: without the stamp a library left half done is written again at the next
        // start.
        std::ofstream(o.dir / kStamp) << "built\n";
        std::printf("library written in %.1f s\n", msSince(t0) / 1000);
    }
    const Library lib(o.dir);
    // The memo's real size, not the size asked for, is what the ms/GiB columns divide by: 120 ms
    // over 1.2 GiB is 100.
    const double gib = static_cast<double>(fs::file_size(lib.memo)) / (1 << 30);
    const std::vector<Row> rows = {
        {"rare word", cp1256::fromUtf8("لعابدارهايشان"), 1},
        {"common word", cp1256::fromUtf8("است"), 1},
        {"two words", cp1256::fromUtf8("در اين"), 1},
        {"phrase", cp1256::fromUtf8("در اين"), 2},
    };
    const bool rg = installed("rg");
    const bool alsoCli = !o.alsoCli.empty();
    const std::vector<int> cpus = allowedCpus();
    // Without --cpu the highest allowed CPU is taken, and CPU 0 when the list is empty.
    const int cpu = o.cpu >= 0 ? o.cpu : (cpus.empty() ? 0 : cpus.back());
    std::printf("memo file %.3f GiB; %zu CPUs usable, one-core columns on CPU %d; %d runs, medians in ms\n",
                gib, cpus.size(), cpu, o.runs);
    std::printf("load average before: %s\n", loadAverage().c_str());
    if (!rg) std::printf("ripgrep is not installed: its columns stay empty\n");

    // Columns are named by the row's label and a suffix, as in "phraserg cold". The suffixes must
    // match between the adding here and the printing below, as a misspelt one only shows as a
    // dash.
    Samples s;
    std::map<std::string, int> counts;
    std::map<std::string, long> rssKb, anonKb;
    // The runs are the outer loop, so the repetitions of a row lie apart in time and a short burst
    // of load on the machine touches few of them.
    for (int run = 0; run < o.runs; ++run) {
        for (const Row& r : rows) {
            const std::string k = r.label;
            const fulltext::Query q = fulltext::makeQuery(r.typed, r.mode);
            const std::vector<std::string> needles = patterns(r.typed, r.mode);
            if (o.cold) {
                // Evicted again before each cold figure, because the measurement before has just
                // read the files in.
                lib.evictAll();
                // Kept without a label, as dd reads the same file for every row: 5 runs of 4 rows
                // give it 20 samples.
                s.add("dd cold", runProgram({"dd", "if=" + lib.memo.string(), "of=/dev/null", "bs=1M"}, cpu));
                if (rg) {
                    lib.evictAll();
                    s.add(k + "rg cold", runProgram(rgArgs(lib.memo, needles), cpu));
                }
                lib.evictAll();
                s.add(k + "cli cold", runProgram(cliArgs(o.cli, o.dir, r.typed, r.mode), -1));
                lib.evictAll();
                s.add(k + "1 cold", search(o.dir, q, 1, cpu).wallMs);
                lib.evictAll();
            } else {
                lib.evictAll(); // the warm runs find the page cache as a first search leaves it
            }
            // The first search after the eviction reads the library; the warm ones follow.
            const Figures many0 = search(o.dir, q, 0);
            // The search itself runs also with --no-cold, to fill the page cache for the warm
            // ones; only its time is then not kept.
            if (o.cold) s.add(k + "N cold", many0.wallMs);
            // The two searches run one after the other, so they don't compete for the CPUs.
            const Figures one = search(o.dir, q, 1, cpu), many = search(o.dir, q, 0);
            s.add(k + "1", one.wallMs);
            s.add(k + "1 first", one.firstMs);
            s.add(k + "N", many.wallMs);
            // In the first run there is no earlier count to compare with; asking counts[k] then
            // would give a zero and report a false mismatch.
            if (counts.count(k) && (counts[k] != one.count || counts[k] != many.count))
                std::printf("  MISMATCH in %s: %d, %d and %d results\n", r.label, counts[k], one.count,
                            many.count);
            counts[k] = one.count;
            // Memory is reported as the largest growth over the runs, not as a median, since the
            // goal for it is an upper limit.
            rssKb[k] = std::max(rssKb[k], one.rssGrowKb);
            anonKb[k] = std::max(anonKb[k], one.anonGrowKb);
            long lines = 0;
            s.add(k + "cli 1", runProgram(cliArgs(o.cli, o.dir, r.typed, r.mode), cpu, &lines));
            // Holds as long as tavorin-cli prints one line for each result: lines is the number of
            // line ends it wrote.
            if (lines != one.count) std::printf("  MISMATCH in %s: tavorin-cli listed %ld\n", r.label, lines);
            s.add(k + "cli N", runProgram(cliArgs(o.cli, o.dir, r.typed, r.mode), -1));
            if (alsoCli) {
                s.add(k + "also 1", runProgram(cliArgs(o.alsoCli, o.dir, r.typed, r.mode), cpu));
                s.add(k + "also N", runProgram(cliArgs(o.alsoCli, o.dir, r.typed, r.mode), -1));
            }
            // Only the time of ripgrep and grep is used. They count lines with any of the needles,
            // so their counts can't be set against the search's.
            if (rg) s.add(k + "rg", runProgram(rgArgs(lib.memo, needles), cpu));
            s.add(k + "grep", runProgram(grepArgs(lib.memo, needles), cpu));
        }
    }
    std::printf("load average after: %s\n\n", loadAverage().c_str());

    std::printf("%-12s %4s %7s | %7s %7s %6s %7s | %7s %7s | %7s %7s | %7s %7s", "term", "mode", "results",
                "1-core", "ms/GiB", "first", "RSS+MiB", "N-core", "ms/GiB", "cli 1", "cli N", "rg 1",
                "grep 1");
    if (alsoCli) std::printf(" | %7s %7s", "also 1", "also N");
    std::printf(" | %6s %6s\n", "cli/rg", "1c/rg");
    for (const Row& r : rows) {
        const std::string k = r.label;
        // Without ripgrep rgMs is -1, and the cells and ratios made from it print as dashes.
        const double one = s.median(k + "1"), many = s.median(k + "N"), rgMs = s.median(k + "rg");
        std::printf("%-12s %4d %7d | %7s %7s %6s %7.1f | %7s %7s | %7s %7s | %7s %7s", r.label, r.mode,
                    counts[k], cell(one).c_str(), cell(one / gib).c_str(),
                    cell(s.median(k + "1 first")).c_str(), static_cast<double>(rssKb[k]) / 1024,
                    cell(many).c_str(), cell(many / gib).c_str(), cell(s.median(k + "cli 1")).c_str(),
                    cell(s.median(k + "cli N")).c_str(), cell(rgMs).c_str(),
                    cell(s.median(k + "grep")).c_str());
        if (alsoCli)
            std::printf(" | %7s %7s", cell(s.median(k + "also 1")).c_str(),
                        cell(s.median(k + "also N")).c_str());
        std::printf(" | %6s %6s\n", ratio(s.median(k + "cli 1"), rgMs).c_str(), ratio(one, rgMs).c_str());
        // Told apart from the RSS+ column, which mapped file pages can raise too; growth up to
        // 4096 kB is passed over.
        if (anonKb[k] > 4096) std::printf("  anonymous memory grew %ld kB\n", anonKb[k]);
    }
    if (o.cold) {
        const double dd = s.median("dd cold");
        std::printf("\ncold (memo file evicted before each): dd bs=1M reads it in %s ms\n", cell(dd).c_str());
        std::printf("%-12s | %7s %7s %7s %7s | %9s %9s\n", "term", "1-core", "N-core", "cli N", "rg 1",
                    "N-core/dd", "N/1-core");
        for (const Row& r : rows) {
            const std::string k = r.label;
            const double one = s.median(k + "1 cold"), many = s.median(k + "N cold");
            std::printf("%-12s | %7s %7s %7s %7s | %9s %9s\n", r.label, cell(one).c_str(), cell(many).c_str(),
                        cell(s.median(k + "cli cold")).c_str(), cell(s.median(k + "rg cold")).c_str(),
                        ratio(many, dd).c_str(), ratio(many, one).c_str());
        }
    }
    std::printf("goals: warm 1-core <= 0.8 x rg and the rare word <= 110 ms/GiB; warm N-core <= 50 ms/GiB;\n"
                "       cold N-core <= 1.2 x dd and never above cold 1-core; RSS+ < 64 MiB\n");
}

// The vowelled library (with references: as the Uthmani script writes it), written once.
void ensureVowelled(const fs::path& dir, bool own, bool references) {
    // A folder named by the user is used as it is, even without a stamp.
    if (!own || fs::exists(dir / kStamp)) return;
    const auto t0 = Clock::now();
    // The two libraries differ in the references flag alone, so they hold the same words and must
    // give the same results.
    disc::writeSyntheticLibrary(static_cast<int>(kBooks), static_cast<int>(kChapters), kTextBytes, dir, 1,
                                true, references);
    std::ofstream(dir / kStamp) << "built\n";
    std::printf("%s library written in %.1f s\n", references ? "references" : "vowelled", msSince(t0) / 1000);
}

unsigned threadsOf(const Options& o) {
    // At least one thread, even when the list of allowed CPUs could not be read.
    return o.threads ? o.threads : static_cast<unsigned>(std::max<size_t>(1, allowedCpus().size()));
}

// One search with one thread and one with N, their times added under key + "1" and key + "n".
std::pair<Figures, Figures> oneAndN(const fs::path& dir, const fulltext::Query& q, unsigned threads,
                                    Samples& s, const std::string& key) {
    // Neither search is bound to a CPU here, unlike the one-core columns of the plain table.
    const Figures one = search(dir, q, 1), many = search(dir, q, threads);
    // With the key "b" the times go under "b1" and "bn", the names the tables ask for.
    s.add(key + "1", one.wallMs);
    s.add(key + "n", many.wallMs);
    return {one, many};
}

// The bare Arabic terms of the vowelled tables.
const std::vector<Row>& allBareTerms() {
    // Built at the first call and kept. The mode in these rows is not used: both tables run each
    // term in modes 0, 1 and 2.
    static const std::vector<Row> terms = {
        {"rare word", cp1256::fromUtf8("ظثظث"), 0}, // planted in 10 chapters, no marks around it
        {"common word", cp1256::fromUtf8("الله"), 0},
        {"two words", cp1256::fromUtf8("الذين امنوا"), 0}, // the alef of the second stands for آ
        // Terms whose every letter has spellings: a user typing the first letter, or a short word.
        {"one letter", cp1256::fromUtf8("أ"), 0},
        {"alef madda", cp1256::fromUtf8("آ"), 0},
        {"two alefs", cp1256::fromUtf8("اا"), 0},
        {"short word", cp1256::fromUtf8("آيا"), 0},
    };
    return terms;
}

// The rows asked for.
std::vector<Row> bareTerms(const Options& o) {
    std::vector<Row> out;
    for (const Row& r : allBareTerms())
        if (o.rows.empty() || std::find(o.rows.begin(), o.rows.end(), r.label) != o.rows.end())
            out.push_back(r);
    return out;
}

// Bare terms over the vowelled library: the scan that passes over the marks, then the exact
// comparison of the same bytes (what the search did before it knew of marks), one after the other.
void vowelledTable(const Options& o) {
    ensureVowelled(o.vowelledDir, o.ownVowelled, false);
    const Library lib(o.vowelledDir);
    // Read into the page cache once beforehand, so that the first bare search is not charged for
    // the disk.
    lib.warmAll();
    const unsigned threads = threadsOf(o);
    const std::vector<Row> terms = bareTerms(o);
    std::printf(
        "\nvowelled library: memo file %.2f GiB, %u threads for the parallel column, %d runs, medians\n",
        static_cast<double>(fs::file_size(lib.memo)) / (1 << 30), threads, o.runs);
    std::printf("%-12s %4s | %9s %9s %9s | %9s %9s %9s | %6s\n", "term", "mode", "bare res", "1-thr ms",
                "N-thr ms", "exact res", "1-thr ms", "N-thr ms", "ratio");
    for (const Row& t : terms) {
        std::printf("%s: %s\n", t.label, cp1256::toUtf8(t.typed).c_str());
        for (int mode : {0, 1, 2}) {
            const fulltext::Query bare = fulltext::makeQuery(t.typed, mode);
            // A copy with only the comparison changed, so the ratio shows what passing over the
            // marks costs and nothing else.
            fulltext::Query exact = bare;
            exact.comparison = fulltext::Comparison::Exact;
            // New for each term and mode, which is why the short keys don't mix the figures of
            // different rows.
            Samples s;
            Figures b1, bn, e1, en;
            for (int run = 0; run < o.runs; ++run) {
                // The four Figures keep the last run only; their counts are printed, while the
                // times come from the medians in s.
                std::tie(b1, bn) = oneAndN(o.vowelledDir, bare, threads, s, "b");
                std::tie(e1, en) = oneAndN(o.vowelledDir, exact, threads, s, "e");
            }
            std::printf("%-12s %4d | %9d %9.1f %9.1f | %9d %9.1f %9.1f | %6s\n", t.label, mode, b1.count,
                        s.median("b1"), s.median("bn"), e1.count, s.median("e1"), s.median("en"),
                        ratio(s.median("b1"), s.median("e1")).c_str());
            if (bn.count != b1.count || en.count != e1.count)
                std::printf("  MISMATCH: other results with threads\n");
            // Text that matches byte for byte must also match when marks are passed over, so the
            // bare count may be higher than the exact one but not lower.
            if (b1.count < e1.count) std::printf("  LOST: the bare search found fewer than the exact one\n");
        }
    }
    std::printf("goal: bare 1-thread time <= 1.5 x exact 1-thread time (ratio <= 1.5)\n");
}

// The same bare terms over the vowelled library and over the same library with references, one
// after the other: the references cost no more than a share of the time, and find as much.
void referencesTable(const Options& o) {
    ensureVowelled(o.vowelledDir, o.ownVowelled, false);
    ensureVowelled(o.referencesDir, o.ownReferences, true);
    const Library plain(o.vowelledDir), refs(o.referencesDir);
    const unsigned threads = threadsOf(o);
    std::printf(
        "\nreferences library: memo file %.2f GiB beside the vowelled one's %.2f GiB, %u threads, %d runs, "
        "medians\n",
        static_cast<double>(fs::file_size(refs.memo)) / (1 << 30),
        static_cast<double>(fs::file_size(plain.memo)) / (1 << 30), threads, o.runs);
    // The same words take more bytes with references: the time per GiB too.
    const double grown =
        static_cast<double>(fs::file_size(refs.memo)) / static_cast<double>(fs::file_size(plain.memo));
    std::printf("%-12s %4s | %9s %9s %9s | %9s %9s %9s | %6s %6s %7s\n", "term", "mode", "vowel res",
                "1-thr ms", "N-thr ms", "refs res", "1-thr ms", "N-thr ms", "ratio1", "ratioN", "per GiB");
    for (const Row& t : bareTerms(o)) {
        std::printf("%s: %s\n", t.label, cp1256::toUtf8(t.typed).c_str());
        for (int mode : {0, 1, 2}) {
            const fulltext::Query q = fulltext::makeQuery(t.typed, mode);
            Samples s;
            Figures v1, vn, r1, rn;
            for (int run = 0; run < o.runs; ++run) {
                // Warmed again before each pair of searches: the two libraries take turns, and on
                // a machine short of memory one may push the other out of the page cache.
                plain.warmAll();
                std::tie(v1, vn) = oneAndN(o.vowelledDir, q, threads, s, "v");
                refs.warmAll();
                std::tie(r1, rn) = oneAndN(o.referencesDir, q, threads, s, "r");
            }
            std::printf("%-12s %4d | %9d %9.1f %9.1f | %9d %9.1f %9.1f | %6s %6s %7s\n", t.label, mode,
                        v1.count, s.median("v1"), s.median("vn"), r1.count, s.median("r1"), s.median("rn"),
                        ratio(s.median("r1"), s.median("v1")).c_str(),
                        ratio(s.median("rn"), s.median("vn")).c_str(),
                        ratio(s.median("r1") / grown, s.median("v1")).c_str());
            // References change how the words are written, not which words there are, so each term
            // must be found in as many chapters in both libraries.
            if (r1.count != v1.count)
                std::printf("  MISMATCH: the references library finds other chapters\n");
        }
    }
    std::printf(
        "goal: with references <= 1.3 x the vowelled library (ratio <= 1.3); per GiB: the one-thread\n"
        "      time over the references library per GiB of memo beside the vowelled one's\n");
}

} // namespace

int main(int argc, char** argv) {
    // The defaults are set before the arguments are read, so each option simply overwrites its
    // own.
    const fs::path build = TAVORIN_BUILD_DIR;
    Options o;
    o.dir = build / "bench-cache" / "fulltext-synthetic";
    o.vowelledDir = build / "bench-cache" / "fulltext-vowelled";
    o.referencesDir = build / "bench-cache" / "fulltext-references";
    o.cli = build / "bin" / "tavorin-cli";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "--no-cold") {
            o.cold = false;
        } else if (!hasValue) {
            // The flags that take no value are tested before this, so the branches below can read
            // the next argument without checking.
            std::fprintf(stderr, "fulltext_search_bench: %s needs a value (--help lists the arguments)\n",
                         a.c_str());
            return 2;
        } else if (a == "--library") {
            o.dir = argv[++i];
            o.own = false;
        } else if (a == "--vowelled-library") {
            o.vowelledDir = argv[++i];
            o.ownVowelled = false;
        } else if (a == "--references-library") {
            o.referencesDir = argv[++i];
            o.ownReferences = false;
        } else if (a == "--only") {
            o.only = argv[++i];
        } else if (a == "--row") {
            // May be given more than once; each adds a label for bareTerms to keep.
            o.rows.emplace_back(argv[++i]);
        } else if (a == "--runs") {
            // At least one run, also when the value is no number, for which atoi gives 0.
            o.runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--cpu") {
            o.cpu = std::atoi(argv[++i]);
        } else if (a == "--threads") {
            o.threads = static_cast<unsigned>(std::stoul(argv[++i]));
        } else if (a == "--cli") {
            o.cli = argv[++i];
        } else if (a == "--also-cli") {
            o.alsoCli = argv[++i];
        } else {
            std::fprintf(stderr, "fulltext_search_bench: unknown argument %s (--help lists the arguments)\n",
                         a.c_str());
            return 2;
        }
    }
    // The tables share one handler, so a failure in one, such as a missing memo file, ends the run
    // and the tables after it are not printed.
    try {
        if (o.only.empty() || o.only == "plain") plainTable(o);
        if (o.only.empty() || o.only == "vowelled") vowelledTable(o);
        if (o.only.empty() || o.only == "references") referencesTable(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fulltext_search_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
