// Full-text search over a large library: wall time of a whole search, time to the first result and
// growth of resident memory, beside `LC_ALL=C grep -F -c` over the same memo file in the same run.
// Then the same searches over a library whose Arabic books are vowelled: the words typed bare (the
// comparison that passes over the marks) beside the exact comparison of the same terms.
//
// Usage: fulltext_search_bench [--library DIR] [--vowelled-library DIR] [--only plain|vowelled]
//                              [--threads N]
// DIR as discbuilder --synthetic writes it (with --vowel-arabic for the vowelled one). Without
// --library a synthetic library (200,000 chapters, 1 GiB of chapter text whose words follow a Zipf
// spread, a rare word planted in known chapters) is written once below the build folder
// (bench-cache/fulltext) and reused; without --vowelled-library likewise a vowelled one of the same
// size from the sample sources' vocabulary (bench-cache/fulltext-vowelled).

#include "bench/bench_support.h"
#include "reader/helpers/cp1256.h"
#include "reader/library/catalogue.h"
#include "reader/helpers/dbf.h"
#include "reader/library/fulltext.h"
#include "reader/platform/paths.h"
#include "tools/discbuilder/synthetic_library.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tavorin;
using namespace tavorin::bench;

namespace {

constexpr uint64_t kTextBytes = 1ull << 30;

// Word list of the synthetic library: word 0 is the most common. Letters include keheh and alef
// maksura, so that folding is exercised.
std::vector<std::string> vocabulary() {
    static const unsigned char letters[] = {
        0xC7, 0xC8, 0x81, 0xCA, 0xCB, 0xCC, 0x8D, 0xCD, 0xCE, 0xCF, 0xD0, 0xD1, 0xD2, 0x8E, 0xD3, 0xD4, 0xD5,
        0xD6, 0xD8, 0xD9, 0xDA, 0xDB, 0xDD, 0xDE, 0x98, 0xDF, 0x90, 0xE1, 0xE3, 0xE4, 0xE6, 0xE5, 0xED, 0xEC};
    std::mt19937 rnd(3);
    std::vector<std::string> words;
    words.push_back("\xE6");     // و
    words.push_back("\xCF\xD1"); // در
    words.push_back("\xC8\xE5"); // به
    while (words.size() < 60'000) {
        std::string w;
        const int n = 2 + static_cast<int>(rnd() % 8);
        for (int i = 0; i < n; ++i)
            w += static_cast<char>(letters[rnd() % sizeof letters]);
        words.push_back(w);
    }
    return words;
}

// The planted rare word (it is in no chapter otherwise) and the chapters that hold it.
const std::string kRare = "\xDE\xD9\xD8\xDE\xD9\xD8"; // letters the vocabulary words rarely join so
std::vector<uint32_t> rareRecords() {
    std::vector<uint32_t> r;
    for (uint32_t n = 7'001; n <= kChapters; n += 10'000)
        r.push_back(n);
    return r;
}

// A pool of Zipf-spread text; chapters are slices of it.
std::string textPool(const std::vector<std::string>& words, size_t size) {
    std::vector<double> cumulative(words.size());
    double sum = 0;
    for (size_t i = 0; i < words.size(); ++i)
        cumulative[i] = sum += 1.0 / std::pow(i + 1.0, 1.07);
    std::mt19937_64 rnd(5);
    std::uniform_real_distribution<double> u(0, sum);
    std::string s;
    s.reserve(size + 16);
    while (s.size() < size) {
        const size_t w = std::lower_bound(cumulative.begin(), cumulative.end(), u(rnd)) - cumulative.begin();
        s += words[std::min(w, words.size() - 1)];
        s += rnd() % 14 == 0 ? '\r' : ' ';
    }
    // The rare word must not arise by chance.
    for (size_t p = s.find(kRare); p != std::string::npos; p = s.find(kRare, p))
        s[p] = '\xC7';
    return s;
}

void buildLibrary(const fs::path& dir) {
    fs::create_directories(dir / "data");
    fs::remove(dir / kStamp);
    const auto t0 = Clock::now();
    writeBooks(dir / "data" / "LibMain.dbf", [](uint32_t) { return "1"; });
    const std::string pool = textPool(vocabulary(), 192u << 20);
    const std::vector<uint32_t> rare = rareRecords();
    dbf::Writer w(dir / "data" / "LibList.dbf", schema::libListFields(kWidths));
    std::mt19937_64 rnd(9);
    const uint64_t mean = kTextBytes / kChapters;
    std::vector<std::string> values(4);
    for (uint32_t i = 1; i <= kChapters; ++i) {
        const size_t len = mean / 2 + rnd() % mean;
        size_t from = rnd() % (pool.size() - len);
        from = pool.find(' ', from) + 1;
        values[0] = bookCode((i - 1) / (kChapters / kBooks));
        values[1] = "Chapter " + std::to_string(i);
        values[2].assign(pool, from, len);
        if (std::binary_search(rare.begin(), rare.end(), i)) values[2].insert(len / 2, " " + kRare + " ");
        values[3].clear();
        w.append(values, i % 997 == 5);
    }
    w.finish();
    std::ofstream(dir / kStamp) << "built\n";
    std::printf("library written in %.1f s (LibList.fpt %.2f GiB)\n", msSince(t0) / 1000,
                static_cast<double>(fs::file_size(dir / "data" / "LibList.fpt")) / (1 << 30));
}

struct Figures {
    double wallMs = 0, firstMs = -1;
    int count = 0;
    long rssGrowKb = 0, anonGrowKb = 0;
};

// One search in a fresh process, so that its memory growth shows.
Figures search(const fs::path& dir, const fulltext::Query& q, unsigned threads) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipefd[0]);
        Catalogue c = Catalogue::open(PathResolver(dir));
        const long rss0 = statusKb("VmRSS"), anon0 = statusKb("RssAnon");
        Figures f;
        long rssPeak = rss0, anonPeak = anon0;
        auto sample = [&] {
            rssPeak = std::max(rssPeak, statusKb("VmRSS"));
            anonPeak = std::max(anonPeak, statusKb("RssAnon"));
        };
        const auto t0 = Clock::now();
        auto lastSample = t0;
        fulltext::ScanHooks hooks;
        hooks.found = [&](const fulltext::Hit&) {
            if (f.firstMs < 0) f.firstMs = msSince(t0);
            if (Clock::now() - lastSample > std::chrono::milliseconds(20)) {
                sample();
                lastSample = Clock::now();
            }
        };
        hooks.cancelled = [&] {
            if (Clock::now() - lastSample > std::chrono::milliseconds(20)) {
                sample();
                lastSample = Clock::now();
            }
            return false;
        };
        fulltext::ScanOptions opt;
        opt.threads = threads;
        const fulltext::ScanSummary s = fulltext::scan(c.chapters(), q, hooks, opt);
        f.wallMs = msSince(t0);
        sample();
        f.count = s.count;
        f.rssGrowKb = rssPeak - rss0;
        f.anonGrowKb = anonPeak - anon0;
        (void)!write(pipefd[1], &f, sizeof f);
        _exit(0);
    }
    close(pipefd[1]);
    Figures f;
    (void)!read(pipefd[0], &f, sizeof f);
    close(pipefd[0]);
    waitpid(child, nullptr, 0);
    return f;
}

// What grep is given for a query: each text the mode needs, as stored (not folded); one pass as the
// scan makes.
std::vector<std::string> grepPatterns(const std::string& typed, int mode) {
    if (mode == 2) return {typed};
    std::vector<std::string> out;
    for (const std::string& w : fulltext::splitWords(typed))
        out.push_back(mode == 1 ? w : " " + w + " ");
    return out;
}

// grep -F -c over the memo file, each pattern given with -e.
double grepMs(const fs::path& memo, const std::vector<std::string>& needles, long* count) {
    std::vector<std::string> args = {"grep", "-F", "-c"};
    for (const std::string& n : needles)
        args.insert(args.end(), {"-e", n});
    args.push_back(memo.string());
    int pipefd[2];
    if (pipe(pipefd) != 0) return -1;
    const auto t0 = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipefd[1], 1);
        close(pipefd[0]);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        setenv("LC_ALL", "C", 1);
        execvp("grep", argv.data());
        _exit(127);
    }
    close(pipefd[1]);
    char buf[64] = {};
    const ssize_t n = read(pipefd[0], buf, sizeof buf - 1);
    close(pipefd[0]);
    waitpid(child, nullptr, 0);
    const double ms = msSince(t0);
    *count = n > 0 ? std::atol(buf) : -1;
    return ms;
}

struct Term {
    const char* label;
    std::string text;
};

fs::path warmed(const fs::path& dir) {
    const fs::path memo = PathResolver(dir).resolve("data\\LibList.fpt");
    warm(memo);
    warm(PathResolver(dir).resolve("data\\LibList.dbf"));
    return memo;
}

// The plain library's searches beside grep.
void plainTable(const fs::path& dir, bool own, unsigned threads) {
    if (own && !fs::exists(dir / kStamp)) buildLibrary(dir);
    const fs::path memo = warmed(dir);
    const std::vector<std::string> words = vocabulary();
    const std::vector<Term> terms = {
        // Another library (discbuilder --synthetic): its planted marker held by 10 chapters and
        // words of everyday Persian.
        {"rare word", own ? kRare : cp1256::fromUtf8("ظثظث")},
        {"common word", own ? words[2] : cp1256::fromUtf8("به")},
        {"two words", own ? words[40] + " " + words[7] : cp1256::fromUtf8("در این")},
    };
    std::printf("memo file %.2f GiB, %u threads for the parallel column\n",
                static_cast<double>(fs::file_size(memo)) / (1 << 30), threads);
    std::printf("%-12s %4s %8s | %9s %9s %9s | %9s %9s | %9s %8s | %6s\n", "term", "mode", "results",
                "1-thr ms", "first ms", "RSS+ MiB", "N-thr ms", "first ms", "grep ms", "grep -c", "ratio");
    for (const Term& t : terms) {
        std::printf("%s: %s\n", t.label, cp1256::toUtf8(t.text).c_str());
        for (int mode : {0, 1, 2}) {
            const fulltext::Query q = fulltext::makeQuery(t.text, mode);
            const Figures one = search(dir, q, 1);
            const Figures many = search(dir, q, threads);
            long grepCount = 0;
            const double g = grepMs(memo, grepPatterns(t.text, mode), &grepCount);
            std::printf("%-12s %4d %8d | %9.1f %9.1f %9.1f | %9.1f %9.1f | %9.1f %8ld | %6.2f\n", t.label,
                        mode, one.count, one.wallMs, one.firstMs, one.rssGrowKb / 1024.0, many.wallMs,
                        many.firstMs, g, grepCount, one.wallMs / g);
            if (many.count != one.count) std::printf("  MISMATCH: %d results with threads\n", many.count);
            if (one.anonGrowKb > 4096) std::printf("  anonymous memory grew %ld kB\n", one.anonGrowKb);
        }
    }
    std::printf("goals: 1-thread time <= grep time (ratio <= 1.0); first result <= 100 ms; RSS+ < 64 MiB\n");
}

// Bare terms over the vowelled library: the scan that passes over the marks, then the exact
// comparison of the same bytes (what the search did before it knew of marks), one after the other.
void vowelledTable(const fs::path& dir, unsigned threads) {
    const fs::path memo = warmed(dir);
    const std::vector<Term> terms = {
        {"rare word", cp1256::fromUtf8("ظثظث")}, // planted in 10 chapters, no marks around it
        {"common word", cp1256::fromUtf8("الله")},
        {"two words", cp1256::fromUtf8("الذين امنوا")}, // the alef of the second stands for آ
    };
    std::printf("vowelled library: memo file %.2f GiB, %u threads for the parallel column\n",
                static_cast<double>(fs::file_size(memo)) / (1 << 30), threads);
    std::printf("%-12s %4s | %9s %9s %9s | %9s %9s %9s | %6s\n", "term", "mode", "bare res", "1-thr ms",
                "N-thr ms", "exact res", "1-thr ms", "N-thr ms", "ratio");
    for (const Term& t : terms) {
        std::printf("%s: %s\n", t.label, cp1256::toUtf8(t.text).c_str());
        for (int mode : {0, 1, 2}) {
            const fulltext::Query bare = fulltext::makeQuery(t.text, mode);
            fulltext::Query exact = bare;
            exact.comparison = fulltext::Comparison::Exact;
            const Figures b1 = search(dir, bare, 1), bn = search(dir, bare, threads);
            const Figures e1 = search(dir, exact, 1), en = search(dir, exact, threads);
            std::printf("%-12s %4d | %9d %9.1f %9.1f | %9d %9.1f %9.1f | %6.2f\n", t.label, mode, b1.count,
                        b1.wallMs, bn.wallMs, e1.count, e1.wallMs, en.wallMs, b1.wallMs / e1.wallMs);
            if (bn.count != b1.count || en.count != e1.count)
                std::printf("  MISMATCH: other results with threads\n");
            if (b1.count < e1.count) std::printf("  LOST: the bare search found fewer than the exact one\n");
        }
    }
    std::printf("goal: bare 1-thread time <= 1.5 x exact 1-thread time (ratio <= 1.5)\n");
}

} // namespace

int main(int argc, char** argv) {
    const fs::path cache = fs::path(TAVORIN_BUILD_DIR) / "bench-cache";
    fs::path dir = cache / "fulltext", vowelledDir = cache / "fulltext-vowelled";
    bool own = true, ownVowelled = true;
    std::string only;
    unsigned threads = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--library") {
            dir = argv[i + 1];
            own = false;
        } else if (a == "--vowelled-library") {
            vowelledDir = argv[i + 1];
            ownVowelled = false;
        } else if (a == "--only") {
            only = argv[i + 1];
        } else if (a == "--threads") {
            threads = static_cast<unsigned>(std::stoul(argv[i + 1]));
        }
    }
    try {
        if (only != "vowelled") plainTable(dir, own, threads);
        if (only != "plain") {
            if (ownVowelled && !fs::exists(vowelledDir / kStamp)) {
                const auto t0 = Clock::now();
                disc::writeSyntheticLibrary(static_cast<int>(kBooks), static_cast<int>(kChapters), kTextBytes,
                                            vowelledDir, 1, true);
                std::ofstream(vowelledDir / kStamp) << "built\n";
                std::printf("vowelled library written in %.1f s\n", msSince(t0) / 1000);
            }
            vowelledTable(vowelledDir, threads);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fulltext_search_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
