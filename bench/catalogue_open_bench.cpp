// Opening the catalogue of a large library: time to open both tables and build the chapter order on
// a warm cache, and the memory it keeps per chapter record beyond the mapped files.
//
// Usage: catalogue_open_bench [CACHE_DIR]
// The synthetic library (200,000 chapters, 1 GiB of memo text) is written once into CACHE_DIR
// (default: bench-cache/catalogue below the build folder) and reused by later runs.

#include "bench/bench_support.h"
#include "reader/library/catalogue.h"
#include "reader/platform/paths.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tavorin;
using namespace tavorin::bench;

namespace {

constexpr uint64_t kMemoBytes = 1ull << 30;

// Persian-looking cp1256 text: letters of the code page's Arabic block, blanks and line breaks.
std::string textPool(size_t size) {
    static const unsigned char letters[] = {0xC7, 0xC8, 0x81, 0xCA, 0xCB, 0xCC, 0x8D, 0xCD, 0xCE, 0xCF, 0xD0,
                                            0xD1, 0xD2, 0x8E, 0xD3, 0xD4, 0xD5, 0xD6, 0xD8, 0xD9, 0xDA, 0xDB,
                                            0xDD, 0xDE, 0x98, 0x90, 0xE1, 0xE3, 0xE4, 0xE6, 0xE5, 0xED};
    std::mt19937 rnd(7);
    std::string s;
    s.reserve(size);
    while (s.size() < size) {
        const int word = 2 + static_cast<int>(rnd() % 7);
        for (int i = 0; i < word; ++i)
            s += static_cast<char>(letters[rnd() % sizeof letters]);
        s += rnd() % 12 == 0 ? '\r' : ' ';
    }
    s.resize(size);
    return s;
}

// Chapters of each book stand together, as a disc builder writes them; the shuffled variant spreads
// them so that the order has to be sorted (its memos are empty: the order build never reads them).
void writeChapters(const fs::path& file, bool shuffled, const std::string& pool) {
    dbf::Writer w(file, schema::libListFields(kWidths));
    const uint64_t perChapter = kMemoBytes / kChapters;
    const uint64_t dscLength = perChapter * 9 / 10, subLength = perChapter - dscLength;
    std::mt19937 rnd(11);
    std::vector<std::string> values(4);
    for (uint32_t i = 0; i < kChapters; ++i) {
        const uint32_t book = shuffled ? (i * 7919u) % kBooks : i / (kChapters / kBooks);
        values[0] = bookCode(book);
        values[1] = "Chapter " + std::to_string(i + 1);
        if (shuffled) {
            values[2].clear();
            values[3].clear();
        } else {
            values[2].assign(pool, rnd() % (pool.size() - dscLength), dscLength);
            values[3].assign(pool, rnd() % (pool.size() - subLength), subLength);
        }
        w.append(values, i % 997 == 5);
    }
    w.finish();
}

void buildLibrary(const fs::path& dir) {
    fs::create_directories(dir / "data");
    fs::remove(dir / kStamp);
    const auto t0 = Clock::now();
    writeBooks(dir / "data" / "LibMain.dbf", [](uint32_t b) { return b % 2 ? "2" : "1"; });
    const std::string pool = textPool(1 << 20);
    const auto t1 = Clock::now();
    writeChapters(dir / "data" / "LibList.dbf", false, pool);
    std::printf("wrote LibList.dbf + .fpt (%.2f GiB) in %.1f s\n",
                static_cast<double>(fs::file_size(dir / "data" / "LibList.fpt")) / (1 << 30),
                msSince(t1) / 1000);
    fs::create_directories(dir / "shuffled" / "data");
    fs::copy_file(dir / "data" / "LibMain.dbf", dir / "shuffled" / "data" / "LibMain.dbf",
                  fs::copy_options::overwrite_existing);
    writeChapters(dir / "shuffled" / "data" / "LibList.dbf", true, pool);
    std::ofstream(dir / kStamp) << "built\n";
    std::printf("library built in %.1f s\n", msSince(t0) / 1000);
}

void measure(const char* label, const fs::path& dir) {
    warm(dir / "data" / "LibMain.dbf");
    warm(dir / "data" / "LibList.dbf");
    const PathResolver paths(dir);

    // Memory first, on the first open: later opens reuse freed heap and would hide growth.
    const long anon0 = statusKb("RssAnon"), file0 = statusKb("RssFile");
    const auto t = Clock::now();
    std::optional<Catalogue> first(Catalogue::open(paths));
    const double firstMs = msSince(t);
    const long anon1 = statusKb("RssAnon"), file1 = statusKb("RssFile");
    const uint32_t records = first->chapters().recordCount();
    first.reset();

    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        const auto s = Clock::now();
        Catalogue c = Catalogue::open(paths);
        runs.push_back(msSince(s));
    }
    std::printf("%s: %u chapter records\n", label, records);
    std::printf("  open + order build: median %.1f ms of 5 (first open %.1f ms)\n", median(runs), firstMs);
    std::printf(
        "  anonymous memory kept: %.1f bytes/record (RssAnon +%ld kB); mapped pages touched: +%ld kB\n",
        (anon1 - anon0) * 1024.0 / records, anon1 - anon0, file1 - file0);
}

} // namespace

int main(int argc, char** argv) {
    const fs::path dir =
        argc > 1 ? fs::path(argv[1]) : fs::path(TAVORIN_BUILD_DIR) / "bench-cache" / "catalogue";
    try {
        if (!fs::exists(dir / kStamp)) buildLibrary(dir);
        // Each variant in a fresh process, so that its memory growth is not hidden by freed heap.
        for (auto [label, where] :
             {std::pair{"grouped chapters (as written by book)", dir},
              std::pair{"shuffled chapters (order must be sorted)", dir / "shuffled"}}) {
            std::fflush(stdout);
            const pid_t child = fork();
            if (child == 0) {
                measure(label, where);
                std::fflush(stdout);
                _exit(0);
            }
            int status = 0;
            waitpid(child, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "catalogue_open_bench: %s\n", e.what());
        return 1;
    }
    std::printf("goals: <= 150 ms, < 40 bytes/record\n");
    return 0;
}
