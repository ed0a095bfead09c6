/*
 * Checks the word lists learnt from texts and the libraries written from them. The tests that
 * write tables do so in a scratch folder, read them back through dbf::Table and compare the
 * records with the request, the returned summary or a second library. A small vocabulary built
 * here keeps them independent of the installed sample sources; the last test alone loads those,
 * and skips when that fails. Letter checks work on the cp1256 bytes the tables hold.
 */
#include "tools/discbuilder/synthetic_library.h"

#include "reader/helpers/cp1256.h"
#include "reader/helpers/dbf.h"
#include "reader/helpers/text.h"
#include "reader/library/fulltext.h"
#include "reader/library/test_support.h"
#include "tools/discbuilder/sample_catalogue.h"
#include "tools/discbuilder/sample_text.h"

#include <gtest/gtest.h>

#include <set>

namespace fs = std::filesystem;
using namespace tavorin;
using namespace tavorin::disc;

namespace {

using test::ScratchDir;

Vocabulary smallVocabulary() {
    return vocabularyFrom(
        {"کتاب یکی از \\emph{کتاب‌ها} است، کتاب خوب. سه کتاب",
         "نامه‌ای برای تو"},
        {"قَالَ اللَّهُ عَلَى الْكِتَابِ ۖ قال", "هُدًى"}, "3\nدفتر/A\nکتاب\nجامعه/BC\n");
}

} // namespace

TEST(SyntheticVocabulary, CountsFoldsAndAddsTheDictionaryTail) {
    const Vocabulary v = smallVocabulary();
    // Stops the test here if the list is too short, since the next lines index into it.
    ASSERT_GE(v.persianWords.size(), 3u);
    EXPECT_EQ(v.persianWords[0], cp1256::fromUtf8("كتاب")); // three times, keheh folded to kaf
    EXPECT_EQ(v.persianWeights[0], 3);
    const std::set<std::string> persian(v.persianWords.begin(), v.persianWords.end());
    EXPECT_TRUE(persian.count(cp1256::fromUtf8("يكي")));             // Persian yeh folded
    EXPECT_TRUE(persian.count(cp1256::fromUtf8("كتاب‌ها"))); // a non-joiner stays inside the word
    EXPECT_FALSE(persian.count("emph"));                             // markup is no word
    EXPECT_TRUE(persian.count(cp1256::fromUtf8("دفتر")));            // dictionary tail, flags cut off
    EXPECT_TRUE(persian.count(cp1256::fromUtf8("جامعه")));
    // The dictionary ends in a line break, which must not leave an empty word at the end of the
    // tail.
    EXPECT_EQ(v.persianWords.back().empty(), false);
    EXPECT_LT(v.persianWeights.back(), 1.0); // the tail is rarer than any word of the texts
    // In cp1256 0xEC is alef maksura and 0x98 is keheh. The search expects yeh 0xED and kaf 0xDF
    // instead, so a Persian word holding either byte would not be found.
    for (const auto& w : v.persianWords)
        EXPECT_EQ(w.find_first_of("\xEC\x98"), std::string::npos);

    // The first text holds this word once vowelled and once bare. Both fall together here, which
    // makes it the most frequent of five bare words.
    EXPECT_EQ(v.arabicWords[0], cp1256::fromUtf8("قال")); // vowel marks dropped: two of them
    EXPECT_EQ(v.arabicWeights[0], 2);
    const std::set<std::string> arabic(v.arabicWords.begin(), v.arabicWords.end());
    EXPECT_TRUE(arabic.count(cp1256::fromUtf8("على"))); // Arabic keeps alef maksura
    EXPECT_TRUE(arabic.count(cp1256::fromUtf8("هدى")));

    // Vowelled: each spelling counted apart, the marks kept, the Quranic sign no word.
    const std::set<std::string> vowelled(v.arabicVowelledWords.begin(), v.arabicVowelledWords.end());
    // Six spellings against five bare words, because the vowelled and the bare form that merged
    // above count apart here. Comparing whole sets also shows that nothing else was taken for a
    // word.
    EXPECT_EQ(vowelled, (std::set<std::string>{cp1256::fromUtf8("قَالَ"), cp1256::fromUtf8("قال"),
                                               cp1256::fromUtf8("اللَّهُ"), cp1256::fromUtf8("عَلَى"),
                                               cp1256::fromUtf8("الْكِتَابِ"), cp1256::fromUtf8("هُدًى")}));
}

// Writes the library with and without vowelling from one seed, and takes the language of a chapter
// from its book, since the chapter records are joined to the books by codebook.
TEST(SyntheticLibrary, VowelledArabicBooksHoldTheMarksTheirTitlesDoNot) {
    ScratchDir dir;
    auto marks = [](std::string_view t) { return t.find_first_of(kArabicMarks) != std::string_view::npos; };
    for (bool vowel : {false, true}) {
        const fs::path out = dir.path() / (vowel ? "vowelled" : "bare");
        writeSyntheticLibrary(smallVocabulary(), 6, 60, 60'000, out, 3, vowel);
        auto main = dbf::Table::open(out / "data" / "LibMain.dbf");
        auto list = dbf::Table::open(out / "data" / "LibList.dbf");
        std::set<std::string> arabicBooks;
        for (uint32_t r = 1; r <= main.recordCount(); ++r)
            if (main.number(r, main.fieldIndex("lan")) == 2)
                arabicBooks.emplace(main.raw(r, main.fieldIndex("codebook")));
        // With no Arabic book there would be no text that may carry marks, and the checks below
        // would prove nothing about vowelling.
        ASSERT_FALSE(arabicBooks.empty());
        int vowelledTexts = 0;
        for (uint32_t r = 1; r <= list.recordCount(); ++r) {
            const bool arabic = arabicBooks.count(std::string(list.raw(r, list.fieldIndex("codebook")))) > 0;
            const std::string_view text = list.memo(r, list.fieldIndex("dsc"));
            EXPECT_FALSE(marks(list.raw(r, list.fieldIndex("name")))) << r;
            // Read it as an implication: a text with marks must come from the vowelled run and
            // from an Arabic book. Persian texts stay bare in both runs.
            EXPECT_TRUE(!marks(text) || (vowel && arabic)) << r;
            vowelledTexts += marks(text);
        }
        // Works both ways: the vowelled run needs at least one text with marks, the bare run must
        // have none.
        EXPECT_EQ(vowelledTexts > 0, vowel);
    }
}

// With references: the same library word for word, written as the Uthmani script writes it, so that
// every word typed bare finds the same chapters in both.
TEST(SyntheticLibrary, ReferencesWriteTheSameWordsTheUthmaniWay) {
    // Vocabulary, shape and seed are the same for both libraries, so record r is the same chapter
    // in each and the two can be compared record by record.
    ScratchDir dir;
    writeSyntheticLibrary(smallVocabulary(), 6, 80, 80'000, dir.path() / "vowelled", 5, true);
    writeSyntheticLibrary(smallVocabulary(), 6, 80, 80'000, dir.path() / "uthmani", 5, true, true);
    auto plain = dbf::Table::open(dir.path() / "vowelled" / "data" / "LibList.dbf");
    auto uthmani = dbf::Table::open(dir.path() / "uthmani" / "data" / "LibList.dbf");
    ASSERT_EQ(plain.recordCount(), uthmani.recordCount());
    const int dsc = plain.fieldIndex("dsc");
    // The matchers are built once from bare words and then run over both spellings of every
    // chapter.
    std::vector<fulltext::Matcher> words;
    for (const char* w : {"الله", "الكتاب", "قال", "على", "هدى"})
        words.emplace_back(fulltext::makeQuery(cp1256::fromUtf8(w), 0));
    size_t references = 0, hits = 0;
    for (uint32_t r = 1; r <= plain.recordCount(); ++r) {
        const std::string_view a = plain.memo(r, dsc), b = uthmani.memo(r, dsc);
        EXPECT_EQ(a.find("&#"), std::string_view::npos) << r;
        // The needle comes first and the text second. 1649 is U+0671, the alef wasla, and 1761 is
        // U+06E1, the sukun sign; cp1256 has neither, so they show up as references.
        references += TADAD_("&#1649;", b) + TADAD_("&#1761;", b);
        for (const fulltext::Matcher& m : words) {
            // Compares the two answers with each other, not with a fixed result. The hits are
            // summed as well, because two libraries in which nothing is found would agree too.
            EXPECT_EQ(m.matches(a), m.matches(b)) << r;
            hits += m.matches(a);
        }
    }
    EXPECT_GT(references, 100u); // the article's alef wasla, the Uthmani sukun
    EXPECT_GT(hits, 50u);
    // References are a way of writing vowelled words, so asking for them without vowelArabic is
    // refused.
    EXPECT_THROW(writeSyntheticLibrary(smallVocabulary(), 6, 80, 80'000, dir.path() / "bare", 5, false, true),
                 BuildError);
}

// 3,000,000 bytes over 3000 chapters make about 1000 bytes a chapter. The text may miss the total
// by 5 %, here 150,000 bytes, while the book and chapter counts must be exact.
TEST(SyntheticLibrary, TablesHoldWhatWasAskedForWithMarkersAtKnownPlaces) {
    ScratchDir dir;
    const int books = 40, chapters = 3000;
    const uint64_t bytes = 3'000'000;
    const SyntheticSummary s =
        writeSyntheticLibrary(smallVocabulary(), books, chapters, bytes, dir.path(), 42);
    EXPECT_EQ(s.books, books);
    EXPECT_EQ(s.chapters, chapters);
    // One book has to be far bigger than the rest: at least 1000 of the 3000 chapters, where an
    // even split over 40 books would give 75.
    EXPECT_GE(s.biggestBookChapters, chapters / 3);
    EXPECT_NEAR(static_cast<double>(s.textBytes), static_cast<double>(bytes), bytes * 0.05);

    auto main = dbf::Table::open(dir.path() / "data" / "LibMain.dbf");
    auto list = dbf::Table::open(dir.path() / "data" / "LibList.dbf");
    ASSERT_EQ(main.recordCount(), static_cast<uint32_t>(books));
    ASSERT_EQ(list.recordCount(), static_cast<uint32_t>(chapters));

    std::vector<std::string> codes;
    std::vector<int> lan;
    int persian = 0, arabic = 0;
    for (uint32_t r = 1; r <= main.recordCount(); ++r) {
        codes.emplace_back(main.raw(r, main.fieldIndex("codebook")));
        lan.push_back(static_cast<int>(main.number(r, main.fieldIndex("lan"))));
        EXPECT_EQ(main.number(r, main.fieldIndex("idall")), r);
        // Each language has its own running number, and a book has 0 in the other language's
        // field. Languages 1, 2, 1 give idpersian 1, 0, 2 and idarabic 0, 1, 0. The counter moves
        // only when its branch is taken.
        EXPECT_EQ(main.number(r, main.fieldIndex("idpersian")), lan.back() == 1 ? ++persian : 0);
        EXPECT_EQ(main.number(r, main.fieldIndex("idarabic")), lan.back() == 2 ? ++arabic : 0);
        EXPECT_EQ(main.raw(r, main.fieldIndex("name")).find_first_of("\xEC\x98"), std::string_view::npos);
    }
    EXPECT_GT(persian, 0);
    EXPECT_GT(arabic, 0);

    // Chapters grouped by book in book order, every book with at least one; markers exactly where said.
    const int code = list.fieldIndex("codebook"), name = list.fieldIndex("name"),
              dsc = list.fieldIndex("dsc");
    // The index into codes only moves forward. A chapter of an earlier book therefore runs it off
    // the end, and the assertion in the loop reports the broken order.
    size_t book = 0, lines = 0;
    std::set<size_t> seen;
    std::vector<std::set<uint32_t>> found(s.markers.size());
    for (uint32_t r = 1; r <= list.recordCount(); ++r) {
        const std::string c(list.raw(r, code));
        while (book < codes.size() && codes[book] != c)
            ++book;
        ASSERT_LT(book, codes.size()) << "chapter " << r << " out of book order";
        seen.insert(book);
        EXPECT_EQ(list.raw(r, name).find_first_of("\xEC\x98"), std::string_view::npos);
        const std::string_view text = list.memo(r, dsc);
        EXPECT_FALSE(text.empty());
        // Lines in the stored text end in a carriage return alone, which is why the line count
        // below looks for that.
        EXPECT_EQ(text.find('\n'), std::string_view::npos);
        lines += std::count(text.begin(), text.end(), '\r');
        // Arabic books are left out, because their words keep alef maksura, byte 0xEC.
        if (lan[book] == 1) {
            EXPECT_EQ(text.find_first_of("\xEC\x98"), std::string_view::npos) << r;
        }
        for (size_t m = 0; m < s.markers.size(); ++m) {
            if (text.find(s.markers[m].word) != std::string_view::npos) {
                found[m].insert(r);
                // The blanks matter to a whole-word search: a marker joined to a neighbour or a
                // punctuation mark would make the known hit count wrong.
                EXPECT_NE(text.find(" " + s.markers[m].word + " "), std::string_view::npos) << r;
                EXPECT_EQ(TADAD_(s.markers[m].word, text), 1) << r;
            }
        }
    }
    // Every book was reached at least once. Two books sharing a code would fail here too, since
    // the search for a code stops at the first of them.
    EXPECT_EQ(seen.size(), codes.size());
    EXPECT_GT(lines, 100u);
    // Asserted before the markers are indexed by number below.
    ASSERT_EQ(s.markers.size(), 5u);
    for (size_t m = 0; m < s.markers.size(); ++m) {
        // Comparing sets catches both a planted marker that is absent and one that turns up in a
        // chapter not listed for it.
        EXPECT_EQ(found[m], std::set<uint32_t>(s.markers[m].records.begin(), s.markers[m].records.end()))
            << s.markers[m].wordUtf8;
    }
    // For one marker in 3000 chapters the formula gives 1 + 3000 / 2 = 1501.
    EXPECT_EQ(s.markers[0].records, markerRecords(chapters, 1));
    EXPECT_EQ(s.markers[3].records.size(), 1000u);
}

// Two libraries of one seed must agree byte for byte in all three files. For the other seed just
// the memo file, which holds the chapter text, has to differ.
TEST(SyntheticLibrary, SameSeedSameBytesOtherSeedOtherText) {
    ScratchDir dir;
    const Vocabulary v = smallVocabulary();
    writeSyntheticLibrary(v, 5, 50, 100'000, dir.path() / "a", 7);
    writeSyntheticLibrary(v, 5, 50, 100'000, dir.path() / "b", 7);
    writeSyntheticLibrary(v, 5, 50, 100'000, dir.path() / "c", 8);
    for (const char* f : {"LibMain.dbf", "LibList.dbf", "LibList.fpt"}) {
        const std::string a = readSourceFile(dir.path() / "a" / "data" / f);
        EXPECT_EQ(a, readSourceFile(dir.path() / "b" / "data" / f)) << f;
        if (std::string(f) == "LibList.fpt") {
            EXPECT_NE(a, readSourceFile(dir.path() / "c" / "data" / f));
        }
    }
}

TEST(SyntheticLibrary, MarkerRecordsSpreadEvenly) {
    // 1 + floor(100 / 2) = 51, the middle of the library.
    EXPECT_EQ(markerRecords(100, 1), std::vector<uint32_t>{51});
    // The steps are (2k + 1) * 100 / 8 = 12.5, 37.5, 62.5 and 87.5; rounded down and moved up by
    // one they give these records.
    EXPECT_EQ(markerRecords(100, 4), (std::vector<uint32_t>{13, 38, 63, 88}));
    EXPECT_EQ(markerRecords(3, 10), (std::vector<uint32_t>{1, 2, 3})); // never more than the chapters
}

// No books at all, fewer chapters than books, and no words to write with: each is refused with an
// exception instead of a library of another shape.
TEST(SyntheticLibrary, RefusesImpossibleShapes) {
    ScratchDir dir;
    EXPECT_THROW(writeSyntheticLibrary(smallVocabulary(), 0, 10, 1000, dir.path(), 1), std::exception);
    EXPECT_THROW(writeSyntheticLibrary(smallVocabulary(), 10, 5, 1000, dir.path(), 1), std::exception);
    EXPECT_THROW(writeSyntheticLibrary(Vocabulary{}, 1, 1, 1000, dir.path(), 1), std::exception);
}

TEST(SyntheticVocabulary, LearntFromTheInstalledSources) {
    Vocabulary v;
    try {
        v = defaultVocabulary();
    } catch (const std::exception& e) {
        // A machine without the sample packages skips the test instead of failing it; the reason
        // shown is the exception's own text.
        GTEST_SKIP() << e.what();
    }
    EXPECT_GT(v.persianWords.size(), 100'000u); // the dictionary's tail
    EXPECT_GT(v.arabicWords.size(), 10'000u);
    EXPECT_EQ(v.persianWords[0], cp1256::fromUtf8("و")); // one-letter words count too
    EXPECT_EQ(v.arabicWords[0], cp1256::fromUtf8("من"));
    const auto top = std::vector<std::string>(v.arabicWords.begin(), v.arabicWords.begin() + 20);
    EXPECT_NE(std::find(top.begin(), top.end(), cp1256::fromUtf8("على")), top.end()); // alef maksura kept
    // Walking backwards the weights must rise, so the list itself runs from the most frequent word
    // down.
    EXPECT_TRUE(std::is_sorted(v.arabicWeights.rbegin(), v.arabicWeights.rend()));
    EXPECT_GT(v.arabicVowelledWords.size(), v.arabicWords.size()); // a word has several vowellings
    EXPECT_EQ(v.arabicVowelledWords[0], cp1256::fromUtf8("مِن"));
    // ASSERT ends the test at the first bad word; EXPECT could print a failure for each of more
    // than 100,000.
    for (const auto& w : v.persianWords)
        ASSERT_EQ(w.find_first_of("\xEC\x98"), std::string::npos);
}
