// Memory for showing a long chapter: growth of resident memory (peak, over what the process held
// with the tables open) while the chapter page and the search result page are built, beside the
// text's size; and tavorin-cli printing the same pages, its peak resident memory. Also the hostile
// case: a memo block that claims 2 GiB in a sparse memo file.
//
// Usage: chapter_page_bench [--library DIR]
// Without --library the library (a 1 MiB and a 50 MiB chapter of Persian text with markup and line
// ends, and the 2 GiB claim) is written once below the build folder (bench-cache/chapter-pages).

#include "bench/bench_support.h"
#include "reader/helpers/cp1256.h"
#include "reader/library/catalogue.h"
#include "reader/library/fulltext.h"
#include "reader/library/result_page.h"
#include "reader/platform/paths.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tavorin;
using namespace tavorin::bench;

namespace {

// A word in one of ten words of the text, and one in about one of two thousand.
const std::string kTerm = cp1256::fromUtf8("كتاب");
const std::string kRareTerm = cp1256::fromUtf8("رساله");

std::string persianText(size_t bytes, unsigned seed) {
    const std::vector<std::string> words = {cp1256::fromUtf8("در"),    cp1256::fromUtf8("اين"),
                                            cp1256::fromUtf8("كتاب"),  cp1256::fromUtf8("سخن"),
                                            cp1256::fromUtf8("از"),    cp1256::fromUtf8("دانش"),
                                            cp1256::fromUtf8("و"),     cp1256::fromUtf8("حكمت"),
                                            "<b>" + cp1256::fromUtf8("مهم") + "</b>", "&nbsp;"};
    std::mt19937 rng(seed);
    std::string t;
    t.reserve(bytes + 64);
    while (t.size() < bytes) {
        t += rng() % 2000 ? words[rng() % words.size()] : kRareTerm;
        t += rng() % 12 ? ' ' : '\r';
    }
    t.resize(bytes);
    return t;
}

// Records 1 and 2: 1 MiB and 50 MiB; record 3: 1 KiB whose block claims 2 GiB (sparse memo file).
// The stamp names the text's recipe: a library of an older recipe is written again.
void writeLibrary(const fs::path& dir) {
    fs::remove_all(dir);
    test::writeCatalogue(dir, {{.code = "B1", .name = "Book"}},
                         {{"B1", "one MiB", persianText(1u << 20, 1), ""},
                          {"B1", "fifty MiB", persianText(50u << 20, 2), ""},
                          {"B1", "claims two GiB", persianText(1024, 3), ""}},
                         test::kSearchTestWidths);
    test::setMemoLength(dir, 3, (2ull << 30) - 4096);
    std::ofstream(dir / "recipe-2") << "rare word\n";
    std::ofstream(dir / kStamp) << "built\n";
}

struct Figures {
    double ms = 0;
    long peakGrowthKb = 0;
    size_t pageBytes = 0;
    bool unreadable = false;
};

// Builds one page in a child process: its peak resident memory over what it held before.
template <class Build> Figures measure(const fs::path& dir, uint32_t recno, Build build) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        Catalogue c = Catalogue::open(PathResolver(dir));
        c.chapters().go(recno);
        // The peak from here on only.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = statusKb("VmRSS");
        Figures f;
        const auto t = Clock::now();
        try {
            const std::string page = build(c);
            f.ms = msSince(t);
            f.pageBytes = page.size();
        } catch (const UnreadableChapter&) {
            f.ms = msSince(t);
            f.unreadable = true;
        }
        f.peakGrowthKb = statusKb("VmHWM") - before;
        [[maybe_unused]] const auto n = ::write(fds[1], &f, sizeof f);
        ::_exit(0);
    }
    ::close(fds[1]);
    Figures f;
    [[maybe_unused]] const auto n = ::read(fds[0], &f, sizeof f);
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return f;
}

// tavorin-cli printing a page to /dev/null: wall time and its peak resident memory.
Figures cli(const std::vector<std::string>& args) {
    const std::string exe = std::string(TAVORIN_BUILD_DIR) + "/bin/tavorin-cli";
    const auto t = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage ru {};
    ::wait4(pid, &status, 0, &ru);
    Figures f;
    f.ms = msSince(t);
    f.peakGrowthKb = ru.ru_maxrss;
    f.unreadable = WIFEXITED(status) && WEXITSTATUS(status) == 3;
    return f;
}

} // namespace

int main(int argc, char** argv) {
    fs::path dir = fs::path(TAVORIN_BUILD_DIR) / "bench-cache" / "chapter-pages";
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--library" && i + 1 < argc) dir = argv[++i];
    if (!fs::exists(dir / kStamp) || !fs::exists(dir / "recipe-2")) {
        std::printf("writing the library into %s ...\n", dir.c_str());
        writeLibrary(dir);
    }
    const fulltext::Query q = fulltext::makeQuery(kTerm, 1), rare = fulltext::makeQuery(kRareTerm, 1);
    const std::string header(700, 'h'); // about the size of the reader's page header

    std::printf("result page: a word in 1 of 2000 words of the text; dense hits: a word in 1 of 10\n");
    std::printf("%-32s %10s %10s %10s %14s %8s\n", "chapter", "text", "page", "build ms", "peak growth", "x text");
    const struct {
        const char* name;
        uint32_t recno;
        double textMiB;
    } chapters[] = {{"1 MiB", 1, 1}, {"50 MiB", 2, 50}, {"claims 2 GiB", 3, 2048}};
    for (const auto& ch : chapters) {
        const Figures page = measure(dir, ch.recno, [](Catalogue& c) { return chapterPageBody(c.chapters()); });
        const Figures result = measure(dir, ch.recno, [&](Catalogue& c) {
            return resultpage::resultPageText(header, c.books(), c.chapters(), rare, 1, "/lib");
        });
        const Figures dense = measure(dir, ch.recno, [&](Catalogue& c) {
            return resultpage::resultPageText(header, c.books(), c.chapters(), q, 1, "/lib");
        });
        for (const auto& [what, f] : {std::pair{"chapter page", page}, std::pair{"result page", result},
                                      std::pair{"result, dense hits", dense}}) {
            char label[64];
            std::snprintf(label, sizeof label, "%s %s", ch.name, what);
            if (f.unreadable)
                std::printf("%-32s %6.0f MiB %10s %10.1f %11ld kB %8s\n", label, ch.textMiB, "-", f.ms,
                            f.peakGrowthKb, "too long");
            else
                std::printf("%-32s %6.0f MiB %6.1f MiB %10.1f %11ld kB %8.2f\n", label, ch.textMiB,
                            f.pageBytes / 1048576.0, f.ms, f.peakGrowthKb, f.peakGrowthKb / (ch.textMiB * 1024));
        }
    }

    std::printf("\ntavorin-cli to /dev/null (whole process: peak resident memory)\n");
    std::printf("%-30s %10s %14s\n", "command", "ms", "peak rss");
    for (const auto& ch : chapters) {
        const std::string rec = std::to_string(ch.recno);
        for (const auto& args : {std::vector<std::string>{"--dir", dir.string(), "page", rec},
                                 std::vector<std::string>{"--dir", dir.string(), "result-page", rec, "--mode",
                                                          "1", cp1256::toUtf8(kRareTerm)}}) {
            const Figures f = cli(args);
            char label[64];
            std::snprintf(label, sizeof label, "%s %s", args[2].c_str(), ch.name);
            std::printf("%-30s %10.1f %11ld kB%s\n", label, f.ms, f.peakGrowthKb, f.unreadable ? " (cannot be read)" : "");
        }
    }
    return 0;
}
