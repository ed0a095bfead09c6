#pragma once
// Large synthetic libraries for benchmarks: the catalogue tables filled with Persian and Arabic text
// whose words follow a Zipf-like spread learnt from the sample texts, with a spelling dictionary as the
// rare tail. Deterministic for a given seed.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tavorin::disc {

// Words (cp1256) with weights, one list per language.
struct Vocabulary {
    std::vector<std::string> persianWords;
    std::vector<double> persianWeights;
    std::vector<std::string> arabicWords;
    std::vector<double> arabicWeights;
};

// Learns the vocabulary from the installed sample sources (the packages scripts/install-deps
// installs) and the Persian spelling dictionary. Throws BuildError when a source is missing.
Vocabulary defaultVocabulary();

// Rare words planted at known places, so that a search benchmark has hits with a known count.
struct PlantedMarker {
    std::string wordUtf8;
    std::string word;              // cp1256
    std::vector<uint32_t> records; // chapter record numbers holding it, once each
};

struct SyntheticSummary {
    int books = 0;
    int chapters = 0;
    uint64_t textBytes = 0; // bytes of dsc written
    int biggestBookChapters = 0;
    std::vector<PlantedMarker> markers;
};

// Writes out/data/LibMain.dbf and out/data/LibList.dbf + .fpt: `books` books, `chapters` chapters
// in all and about `bytes` bytes of chapter text.
SyntheticSummary writeSyntheticLibrary(int books, int chapters, uint64_t bytes,
                                       const std::filesystem::path& out, uint64_t seed);
SyntheticSummary writeSyntheticLibrary(const Vocabulary& vocabulary, int books, int chapters, uint64_t bytes,
                                       const std::filesystem::path& out, uint64_t seed);

} // namespace tavorin::disc
