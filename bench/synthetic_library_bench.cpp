// Writing a large synthetic library: the time to learn the vocabulary from the installed sample
// sources and to write the catalogue tables, on one core.
//
// Usage: synthetic_library_bench [OUT_DIR [BOOKS CHAPTERS BYTES [SEED]]]
// Defaults: a fresh folder in the temporary directory (removed afterwards), 2,000 books, 200,000
// chapters, 1 GiB of chapter text, seed 1. With OUT_DIR given, the library is kept there.

#include "tools/discbuilder/sample_catalogue.h"
#include "tools/discbuilder/synthetic_library.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <random>
#include <string>

namespace fs = std::filesystem;
using namespace tavorin::disc;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    try {
        const bool keep = argc > 1;
        fs::path out = keep ? fs::path(argv[1])
                            : fs::temp_directory_path() /
                                  ("tavorin-synthetic-" + std::to_string(std::random_device{}()));
        const int books = argc > 4 ? std::atoi(argv[2]) : 2000;
        const int chapters = argc > 4 ? std::atoi(argv[3]) : 200000;
        const uint64_t bytes = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : (1ull << 30);
        const uint64_t seed = argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 1;

        const auto t0 = Clock::now();
        const Vocabulary v = defaultVocabulary();
        const auto t1 = Clock::now();
        const SyntheticSummary s = writeSyntheticLibrary(v, books, chapters, bytes, out, seed);
        const auto t2 = Clock::now();
        const double learn = std::chrono::duration<double>(t1 - t0).count();
        const double write = std::chrono::duration<double>(t2 - t1).count();

        std::printf("vocabulary: %zu Persian words, %zu Arabic words, %.2f s\n", v.persianWords.size(),
                    v.arabicWords.size(), learn);
        std::printf(
            "library: %d books, %d chapters, %.1f MiB of chapter text, biggest book %s with %d chapters, "
            "longest chapter %.1f KiB\n",
            s.books, s.chapters, s.textBytes / 1048576.0, s.biggestBook.c_str(), s.biggestBookChapters,
            s.longestChapter / 1024.0);
        std::printf("written in %.2f s (%.0f MiB/s); total with vocabulary %.2f s\n", write,
                    s.textBytes / 1048576.0 / write, learn + write);
        for (const auto& m : s.markers)
            std::printf("marker \"%s\": %zu chapters\n", m.wordUtf8.c_str(), m.records.size());
        if (!keep) fs::remove_all(out);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "synthetic_library_bench: %s\n", e.what());
        return 1;
    }
}
