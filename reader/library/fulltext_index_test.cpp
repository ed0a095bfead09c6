#include "reader/library/fulltext_index.h"

#include "reader/library/test_support.h"
#include "reader/platform/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>

namespace tavorin::test {
namespace {

using namespace fulltext;

// What a search delivers, in order: each result with its count, percentage and title, and each chapter
// passed over with why.
std::vector<std::string> searchLog(ChapterTable& chapters, const Query& q, const SearchIndex* index,
                                   int cancelAfter = -1, unsigned threads = 1) {
    std::vector<std::string> log;
    int found = 0;
    ScanHooks hooks;
    hooks.found = [&](const Hit& h) {
        ++found;
        log.push_back(std::to_string(h.recno) + " " + std::to_string(h.count) + " " +
                      std::to_string(h.percent) + " " + h.title + " " + h.text);
    };
    hooks.skipped = [&](uint32_t recno, const std::string& why) {
        log.push_back("skip " + std::to_string(recno) + " " + why);
    };
    hooks.cancelled = [&] { return cancelAfter >= 0 && found >= cancelAfter; };
    hooks.pollInterval = std::chrono::milliseconds(0);
    ScanOptions opt;
    opt.threads = threads;
    opt.index = index;
    const ScanSummary s = scan(chapters, q, hooks, opt);
    EXPECT_EQ(chapters.recno(), chapters.endPosition());
    log.push_back("count " + std::to_string(s.count) + " skipped " + std::to_string(s.skipped) +
                  (s.cancelled ? " cancelled" : ""));
    return log;
}

// Words of both languages as the texts store them: vowelled, with tatweel, hamza forms, the letters
// sp2 folds, punctuation attached.
const std::vector<std::string>& fixtureWords() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> w;
        for (const char* u : {"الله",   "اللَّهِ",    "الْكِتَابِ", "كتاب",
                              "کتاب",   "الكتاب،", "قَالَ",    "قال",
                              "إِنَّ",     "أن",      "آمنوا",  "ءامنوا",
                              "الَّذِينَ",  "الذين",   "فِي",     "في",
                              "ى",      "على",     "عَلَى",    "مُوسَى",
                              "يكي",    "یکی",     "است",    "است.",
                              "در",     "اين",     "اینکه",  "ـ",
                              "كـتـاب", "سؤال",    "مسئله",  "ء",
                              "ا",      "و",       "وَ",      "بِسْمِ",
                              "الرَّحْمَنِ", "ّ",        "َ",       "ab",
                              "abc",    "x",       "؟",      "مي‌شود",
                              "ها",     "ظثظث"})
            w.push_back(cp(u));
        return w;
    }();
    return words;
}

// Words as the Uthmani script writes them, in UTF-8: the disc holds what the code page lacks (alef
// wasla, the superscript alef, the Uthmani sukun, the Quranic signs) as references.
const std::vector<std::string>& uthmaniWords() {
    static const std::vector<std::string> words = {
        "ٱلْكِتَٰبُ", "إِبْرَٰهِيمَ", "ٱلصَّلَوٰةَ", "ٱلْحَيَوٰةِ", "مُوسَىٰ", "ءَامَنُوا۟", "فَـَٔامَنُوا۟", "يَسۡـَٔلُونَكَ",
        "سَيِّـَٔةٗ",  "ٱللَّهِ",   "ذَٰلِكَ",    "ۛ",       "إِنَّهُۥ", "ٱلرَّحْمَٰنِ", "عَلَيْهِمْ",   "ٰ",
        "ٱ",     "(7)",    "لَا",     "رَيْبَ",    "فِيهِ",  "ءَادَمَ",   "ٱلْأَرْضِ",   "ٱلسَّمَٰوَٰتِ"};
    return words;
}

// A term as a reader types an Uthmani word (UTF-8): marks and signs left out, wasla and the
// superscript alef typed as alef or left out, hamza and alef as alef madda.
std::string typedToday(std::mt19937& rng, std::string w) {
    auto replaceAll = [&](const std::string& from, const std::string& to) {
        for (size_t at = w.find(from); at != std::string::npos; at = w.find(from, at + to.size()))
            w.replace(at, from.size(), to);
    };
    for (const char* mark : {"ْ", "َ", "ُ", "ِ", "ّ", "ۡ", "ٗ", "ۥ", "۟", "ۛ", "ٔ"})
        if (rng() % 4) replaceAll(mark, "");
    replaceAll("ٱ", rng() % 4 ? "ا" : "");
    replaceAll("ٰ", rng() % 3 ? "ا" : "");
    if (rng() % 2) replaceAll("ءا", "آ");
    if (rng() % 2) replaceAll("ـ", "");
    return cp(w);
}

std::string randomText(std::mt19937& rng, size_t words, bool uthmani = false) {
    const auto& w = fixtureWords();
    static const char* const separators[] = {" ",  " ",  " ",   " ",    " ",  " ",
                                             "  ", "\r", "\r ", "\r\n", "\t", " \r"};
    std::string t;
    if (rng() % 8 == 0) t += ' ';
    for (size_t k = 0; k < words; ++k) {
        if (k) t += separators[rng() % std::size(separators)];
        t += uthmani && rng() % 4 ? cp(uthmaniWords()[rng() % uthmaniWords().size()]) : w[rng() % w.size()];
    }
    if (rng() % 8 == 0) t += ' ';
    return t;
}

// A library of a few hundred chapters of every kind: empty, one word, long (past any block), deleted,
// one whose text cannot be read, and Uthmani ones with references.
struct OracleLibrary {
    ScratchDir dir;
    std::vector<std::string> texts;
    explicit OracleLibrary(uint32_t seed = 7, int chapters = 400) {
        std::mt19937 rng(seed);
        std::vector<ChapterRow> rows;
        for (int i = 0; i < chapters; ++i) {
            const size_t words = i % 97 == 5 ? 3000 : i % 31 == 3 ? 1 : i % 43 == 8 ? 0 : 2 + rng() % 80;
            texts.push_back(randomText(rng, words, i % 5 == 2));
            rows.push_back(
                {"B" + std::to_string(i % 7), "c " + std::to_string(i), texts.back(), "", i % 53 == 9});
        }
        writeCatalogue(dir.path(), {{"B0", "Book"}}, rows, kSearchTestWidths);
        damageMemo(dir.path() / "data" / "LibList.dbf", 17);
    }
};

// Terms as a reader types them, and the ones that test the edges: pieces of the texts cut anywhere,
// runs of words, a chapter's first and last word, marks alone, tatweel, carriage returns and tabs,
// double blanks, and terms longer than any word.
std::string randomTerm(std::mt19937& rng, const std::vector<std::string>& texts) {
    const std::string& t = texts[rng() % texts.size()];
    const auto& w = fixtureWords();
    auto piece = [&](size_t length) {
        if (t.empty()) return std::string("x");
        const size_t at = rng() % t.size();
        return t.substr(at, length);
    };
    switch (rng() % 11) {
    case 0:
    case 1:
        return piece(1 + rng() % 12);
    case 2: { // whole words from a blank on
        size_t at = t.empty() ? 0 : t.find(' ', rng() % t.size());
        if (at == std::string::npos) at = 0;
        size_t end = at;
        for (int k = 0, n = 1 + static_cast<int>(rng() % 4); k < n && end != std::string::npos; ++k)
            end = t.find(' ', end + 1);
        return t.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
    case 3: { // the first or the last word
        const size_t a = t.find_first_of(" \r\n\t"), b = t.find_last_of(" \r\n\t");
        return rng() % 2 ? t.substr(0, a) : b == std::string::npos ? t : t.substr(b + 1);
    }
    case 4: { // a word and a neighbour, bare or as stored
        std::string s = w[rng() % w.size()];
        if (rng() % 2) s += " " + w[rng() % w.size()];
        if (rng() % 2) std::erase_if(s, [](char c) { return isArabicMark(static_cast<unsigned char>(c)); });
        return s;
    }
    case 5:
        return rng() % 2 ? cp("َ") : rng() % 2 ? cp("ـ") : cp("ّ");
    case 6:
        return piece(200 + rng() % 400);
    case 7: { // a piece around a line break or a tab
        const size_t at = t.find_first_of("\r\t", t.empty() ? 0 : rng() % t.size());
        return at == std::string::npos ? piece(4) : t.substr(at > 3 ? at - 3 : 0, 2 + rng() % 8);
    }
    case 8: { // Uthmani words as typed today, alone, as a phrase or cut
        const auto& u = uthmaniWords();
        std::string s = typedToday(rng, u[rng() % u.size()]);
        if (rng() % 2) s += " " + typedToday(rng, u[rng() % u.size()]);
        if (rng() % 3 == 0 && s.size() > 2) s = s.substr(rng() % 2, s.size() - 1 - rng() % 2);
        return s;
    }
    case 9: // pieces of a reference, and one whole
        return rng() % 2 ? std::string(cp("ٰ")).substr(rng() % 3, 2 + rng() % 4) : cp("ٰ");
    default:
        return cp("ظث") + std::string(1, static_cast<char>('a' + rng() % 3));
    }
}

class FulltextIndex : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        library = new OracleLibrary();
        Catalogue c = Catalogue::open(PathResolver(library->dir.path()));
        // Tiny parts on several threads: the merge of parts is what every large library goes through.
        IndexBuildOptions o;
        o.partBytes = 3000;
        o.threads = 4;
        o.placesFrom = 32; // the common words keep their places, as a large library's do
        const IndexBuildReport r = buildIndex(c.chapters(), indexPathFor(c.chapters()), o);
        EXPECT_GT(r.parts, 20u);
        EXPECT_EQ(r.unreadable, 1u);
        // And one whose every word keeps its places: phrases decided by the places alone.
        o.placesFrom = 1;
        buildIndex(c.chapters(), allPlaces(), o);
    }
    static std::filesystem::path allPlaces() { return library->dir.path() / "all-places.tsi"; }
    static void TearDownTestSuite() {
        delete library;
        library = nullptr;
    }
    static OracleLibrary* library;
};
OracleLibrary* FulltextIndex::library = nullptr;

// The index finds what the scan finds: the same chapters in the same order, with the same counts,
// percentages and titles, and the same chapter passed over, for terms of every mode and kind.
TEST_F(FulltextIndex, GivesTheScansResultsForRandomTermsOfEveryMode) {
    Catalogue c = Catalogue::open(PathResolver(library->dir.path()));
    std::string why;
    const auto index = SearchIndex::open(c.chapters(), indexPathFor(c.chapters()), why);
    ASSERT_TRUE(index) << why;
    ASSERT_TRUE(index->check(why)) << why;
    const auto placed = SearchIndex::open(c.chapters(), allPlaces(), why);
    ASSERT_TRUE(placed) << why;
    ASSERT_TRUE(placed->check(why)) << why;
    // Pieces of common words too many to be listed, as in a large library: the rest decide.
    placed->setPostingBudget(60);
    const char* more = std::getenv("TAVORIN_ORACLE_TERMS");
    const int terms = more ? std::atoi(more) : 10000;
    std::mt19937 rng(2027);
    int decidedByIndex = 0;
    for (int i = 0; i < terms; ++i) {
        const std::string typed = randomTerm(rng, library->texts);
        const Query q = makeQuery(typed, static_cast<int>(rng() % 3));
        if (q.term.empty()) continue;
        if (index->start(q)) ++decidedByIndex;
        const auto scanned = searchLog(c.chapters(), q, nullptr);
        ASSERT_EQ(searchLog(c.chapters(), q, index.get()), scanned)
            << "term «" << cp1256::toUtf8(typed) << "» mode " << q.mode << " (#" << i << ")";
        ASSERT_EQ(searchLog(c.chapters(), q, placed.get()), scanned)
            << "every word placed: term «" << cp1256::toUtf8(typed) << "» mode " << q.mode << " (#" << i
            << ")";
    }
    // Most terms go through the index; only those in too many chapters are left to the scan.
    EXPECT_GT(decidedByIndex, terms / 2);
}

// Today's spellings find the Uthmani chapters through the index as the scan finds them: typed alef for
// wasla and the superscript alef, alef madda for hamza and alef, the hamza on a tatweel.
TEST_F(FulltextIndex, TodaysSpellingFindsTheUthmaniChapters) {
    Catalogue c = Catalogue::open(PathResolver(library->dir.path()));
    const auto index = SearchIndex::openBeside(c.chapters());
    ASSERT_TRUE(index);
    for (const char* term : {"الكتاب", "الصلاة", "موسا", "آمنوا", "فآمنوا", "يسألونك", "سيئة", "الرحمان",
                             "ذلك الكتاب", "السماوات", "ادم"})
        for (int mode : {0, 1, 2}) {
            const Query q = makeQuery(cp(term), mode);
            ASSERT_TRUE(index->start(q)) << term;
            const auto log = searchLog(c.chapters(), q, index.get());
            EXPECT_EQ(log, searchLog(c.chapters(), q, nullptr)) << term << " " << mode;
            if (mode == 1) {
                EXPECT_GT(log.size(), 1u) << term;
            }
        }
}

// A cancelled search keeps the results found so far, as the scan's does.
TEST_F(FulltextIndex, CancelKeepsTheResultsFoundSoFar) {
    Catalogue c = Catalogue::open(PathResolver(library->dir.path()));
    const auto index = SearchIndex::openBeside(c.chapters());
    ASSERT_TRUE(index);
    for (const char* term : {"الله", "في الله", "كتاب"})
        for (int mode : {0, 1, 2}) {
            const Query q = makeQuery(cp(term), mode);
            EXPECT_EQ(searchLog(c.chapters(), q, index.get(), 3), searchLog(c.chapters(), q, nullptr, 3))
                << term;
        }
}

// A table changed since the index was built, or an index file that is not sound, is never searched
// through: opening says why, and the check reads every byte.
TEST(FulltextIndexFile, StaleOrDamagedIndexIsRefused) {
    OracleLibrary lib(3, 60);
    const std::filesystem::path list = lib.dir.path() / "data" / "LibList.dbf";
    std::filesystem::path path;
    {
        Catalogue c = Catalogue::open(PathResolver(lib.dir.path()));
        path = indexPathFor(c.chapters());
        EXPECT_EQ(path, lib.dir.path() / "data" / "LibList.tsi");
        buildIndex(c.chapters(), path);
    }
    auto opens = [&](std::string& why) {
        Catalogue c = Catalogue::open(PathResolver(lib.dir.path()));
        const auto index = SearchIndex::open(c.chapters(), path, why);
        return index && index->check(why);
    };
    std::string why;
    ASSERT_TRUE(opens(why)) << why;
    const std::string sound = *readWholeFile(path, 1 << 30);
    auto put = [&](const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; };
    struct Case {
        const char* what;
        std::string bytes;
        const char* why;
    };
    std::string flippedBody = sound, flippedHeader = sound;
    flippedBody[256 + 3] ^= 0x40; // in the words' lists, right after the header
    flippedHeader[20] ^= 1;
    const Case cases[] = {
        {"cut", sound.substr(0, sound.size() / 2), "outside"},
        {"empty", "", "not an index"},
        {"a byte of the lists", flippedBody, "checksum"},
        {"a byte of the header", flippedHeader, "header"},
    };
    for (const Case& k : cases) {
        put(k.bytes);
        EXPECT_FALSE(opens(why)) << k.what;
        EXPECT_NE(why.find(k.why), std::string::npos) << k.what << ": " << why;
    }
    put(sound);
    ASSERT_TRUE(opens(why)) << why;
    // A table written anew (one more chapter) after the index.
    std::vector<ChapterRow> rows = {{"B0", "new", cp("ab"), ""}};
    writeCatalogue(lib.dir.path(), {{"B0", "Book"}}, rows, kSearchTestWidths);
    EXPECT_FALSE(opens(why));
    EXPECT_NE(why.find("changed"), std::string::npos) << why;
}

// An index whose lists are found damaged in the middle of a search: the scan takes over from the first
// chapter not yet decided, and the results are the scan's.
TEST(FulltextIndexFile, DamageFoundWhileSearchingHandsTheRestToTheScan) {
    OracleLibrary lib(5, 300);
    Catalogue c = Catalogue::open(PathResolver(lib.dir.path()));
    const std::filesystem::path path = indexPathFor(c.chapters());
    buildIndex(c.chapters(), path);
    std::string why;
    // The words' lists (right after the header, their length at byte 72) garbled from their middle
    // on: the header still opens.
    std::string bytes = *readWholeFile(path, 1 << 30);
    uint64_t lists = 0;
    std::memcpy(&lists, bytes.data() + 72, 8);
    ASSERT_LT(256 + lists, bytes.size());
    for (size_t i = 256 + lists / 2; i < 256 + lists; ++i)
        bytes[i] = '\xFF';
    std::ofstream(path, std::ios::binary) << bytes;
    const auto index = SearchIndex::open(c.chapters(), path, why);
    ASSERT_TRUE(index) << why;
    EXPECT_FALSE(index->check(why));
    for (const char* term : {"الله", "كتاب", "ab", "في", "است"})
        for (int mode : {0, 1, 2}) {
            const Query q = makeQuery(cp(term), mode);
            EXPECT_EQ(searchLog(c.chapters(), q, index.get()), searchLog(c.chapters(), q, nullptr)) << term;
        }
}

// On demand: the oracle over a library of one's own (TAVORIN_ORACLE_LIBRARY, with its index beside the
// table, built when missing), the terms drawn from its texts.
TEST(FulltextIndexOnDemand, LibraryOfOnesOwn) {
    const char* dirName = std::getenv("TAVORIN_ORACLE_LIBRARY");
    if (!dirName) GTEST_SKIP() << "TAVORIN_ORACLE_LIBRARY names no library";
    Catalogue c = Catalogue::open(PathResolver(dirName));
    std::string why;
    auto index = SearchIndex::open(c.chapters(), indexPathFor(c.chapters()), why);
    if (!index) {
        buildIndex(c.chapters(), indexPathFor(c.chapters()));
        index = SearchIndex::open(c.chapters(), indexPathFor(c.chapters()), why);
    }
    ASSERT_TRUE(index) << why;
    std::vector<std::string> texts;
    std::mt19937 rng(1);
    for (int k = 0; k < 200; ++k) {
        ASSERT_TRUE(
            c.chapters().go(c.chapters().physicalOrder()[rng() % c.chapters().physicalOrder().size()]));
        texts.emplace_back(c.chapters().dsc().substr(0, 20000));
    }
    const char* more = std::getenv("TAVORIN_ORACLE_TERMS");
    const int terms = more ? std::atoi(more) : 200;
    for (int i = 0; i < terms; ++i) {
        const Query q = makeQuery(randomTerm(rng, texts), static_cast<int>(rng() % 3));
        if (q.term.empty()) continue;
        ASSERT_EQ(searchLog(c.chapters(), q, index.get(), -1, 0), searchLog(c.chapters(), q, nullptr, -1, 0))
            << "term «" << cp1256::toUtf8(q.term) << "» mode " << q.mode;
    }
}

} // namespace
} // namespace tavorin::test
