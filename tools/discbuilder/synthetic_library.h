#pragma once
// Large synthetic libraries for benchmarks: the catalogue tables filled with Persian and Arabic text
// whose words follow the frequency spread of the sample texts, with a spelling dictionary as the rare
// tail. Deterministic for a given seed.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tavorin::disc {

// Words (cp1256) with weights, most frequent first, one list per language.
struct Vocabulary {
    std::vector<std::string> persianWords;
    std::vector<double> persianWeights;
    std::vector<std::string> arabicWords;
    std::vector<double> arabicWeights;
    // The Arabic words as the texts vowel them (the marks the code page holds kept, other signs
    // dropped), each spelling with its own count, most frequent first: the text of a vowelled library.
    std::vector<std::string> arabicVowelledWords;
    std::vector<double> arabicVowelledWeights;
};

// Learns word counts from running texts (UTF-8; LaTeX or TeX markup is fine: only Arabic-script words
// are taken, vowel marks dropped), and adds the dictionary's words (one a line, "word/FLAGS" allowed)
// that the texts lack as a rare tail holding tailShare of the Persian weight. Persian words take the
// letter forms the search expects (yeh 0xED, kaf 0xDF).
Vocabulary vocabularyFrom(const std::vector<std::string>& persianTexts,
                          const std::vector<std::string>& arabicTexts, const std::string& dictionary,
                          double tailShare = 0.05);

// The same from the installed sample sources (texlive-lang-arabic's quran package and lshort-persian)
// and myspell-fa's word list. Throws BuildError when one is missing.
Vocabulary defaultVocabulary();

// Rare words planted at known places, so that a search benchmark has hits with a known count. Each
// stands once, with a blank before and after it, in each of its chapters.
struct PlantedMarker {
    std::string wordUtf8;
    std::string word;              // cp1256
    std::vector<uint32_t> records; // chapter record numbers holding it
};

// Record numbers of the chapters that hold a marker planted `count` times in `chapters` chapters:
// 1 + floor((2k + 1) * chapters / (2 * count)) for k = 0 .. count - 1.
std::vector<uint32_t> markerRecords(uint32_t chapters, uint32_t count);

struct SyntheticSummary {
    int books = 0;
    int chapters = 0;
    uint64_t textBytes = 0; // bytes of dsc written
    int biggestBookChapters = 0;
    std::string biggestBook; // its code
    uint32_t longestChapter = 0;
    std::vector<PlantedMarker> markers;
};

// Writes out/data/LibMain.dbf and out/data/LibList.dbf + .fpt: `books` books (at least 1), `chapters`
// chapters in all (at least one a book) and about `bytes` bytes of chapter text. vowelArabic: the
// Arabic books' texts and footnotes are vowelled as the sample Qurans are (their titles stay bare).
// references (with vowelArabic): those words are written as the Uthmani script writes them, the
// characters the code page lacks as references (about two words in three hold one); the library is
// the same one, word for word, only longer by the references.
SyntheticSummary writeSyntheticLibrary(int books, int chapters, uint64_t bytes,
                                       const std::filesystem::path& out, uint64_t seed,
                                       bool vowelArabic = false, bool references = false);
SyntheticSummary writeSyntheticLibrary(const Vocabulary& vocabulary, int books, int chapters, uint64_t bytes,
                                       const std::filesystem::path& out, uint64_t seed,
                                       bool vowelArabic = false, bool references = false);

} // namespace tavorin::disc
