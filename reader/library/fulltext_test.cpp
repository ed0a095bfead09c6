#include "reader/helpers/text.h"
#include "reader/library/fulltext.h"
#include "reader/library/test_support.h"
#include "reader/platform/error.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

using namespace tavorin;
using namespace tavorin::fulltext;
using test::cp;

TEST(FulltextTerm, NormalisedSplitAndModeStrings) {
    // Surrounding and doubled blanks go, keheh and alef maksura become kaf and yeh.
    const Query q = makeQuery(cp("  کتاب   علی  ما "), 0);
    EXPECT_EQ(q.term, cp("كتاب علي ما"));
    EXPECT_EQ(q.words, (std::vector<std::string>{cp("كتاب"), cp("علي"), cp("ما")}));
    EXPECT_EQ(q.mode, 0);
    EXPECT_EQ(q.positioning, " " + cp("كتاب") + " ");
    EXPECT_EQ(q.highlight, cp("كتاب"));
    EXPECT_EQ(q.needles(), (std::vector<std::string>{" " + cp("كتاب") + " ", cp(" علي "), cp(" ما ")}));

    const Query one = makeQuery("ab  cd", 1);
    EXPECT_EQ(one.positioning, "ab");
    EXPECT_EQ(one.highlight, "ab");
    EXPECT_EQ(one.needles(), (std::vector<std::string>{"ab", "cd"}));
    const Query two = makeQuery("ab  cd", 2);
    EXPECT_EQ(two.positioning, "ab cd");
    EXPECT_EQ(two.highlight, "ab cd");
    EXPECT_EQ(two.needles(), (std::vector<std::string>{"ab cd"}));
    for (int v : {0, 3, -1, 99})
        EXPECT_EQ(makeQuery("ab", v).mode, 0) << v;

    const Query blank = makeQuery("   ", 1);
    EXPECT_TRUE(blank.term.empty());
    EXPECT_TRUE(blank.words.empty());
    EXPECT_TRUE(blank.needles().empty());
}

namespace {

// Whether a chapter text meets the condition of a term typed in a mode.
struct ConditionCase {
    const char* text;
    const char* term;
    int mode;
    bool found;
};
void expectConditions(std::initializer_list<ConditionCase> cases) {
    for (const ConditionCase& c : cases) {
        const Query q = makeQuery(cp(c.term), c.mode);
        EXPECT_EQ(Matcher(q).matches(cp(c.text)), c.found) << c.text << " / " << c.term << " / " << c.mode;
    }
}

} // namespace

TEST(FulltextMatcher, ConditionOfEachMode) {
    expectConditions({
        // opening state: each word needs a blank on both sides
        {"x ab y", "ab", 0, true},
        {"ab y", "ab", 0, false},     // at the very start
        {"x ab", "ab", 0, false},     // at the very end
        {"x ab\ry", "ab", 0, false},  // beside a line break
        {"x ab. y", "ab", 0, false},  // beside punctuation
        {"x xaby y", "ab", 0, false}, // inside a longer word
        {"x cd y ab z", "ab cd", 0, true},
        {"x ab z", "ab cd", 0, false},
        // first button: each word anywhere
        {"xaby", "ab", 1, true},
        {"cd....xaby", "ab cd", 1, true},
        {"ab only", "ab cd", 1, false},
        // second button: the phrase
        {"x ab cd y", "ab cd", 2, true},
        {"ab cd", "ab  cd", 2, true}, // doubled blank in the term
        {"ab  cd", "ab cd", 2, false},
        {"ab x cd", "ab cd", 2, false},
        {"cd ab", "ab cd", 2, false},
        // letters sp2 changes, in the term and in the text
        {"x کتاب y", "كتاب", 0, true},
        {"x كتاب y", "کتاب", 0, true},
        {"x علی y", "علي", 0, true},
        {"x علي y", "علی", 1, true},
        {"قال علی کبیر", "علی کبیر", 2, true},
        {"x كتب y", "کتاب", 1, false},
        // case-sensitive bytes
        {"x AB y", "ab", 1, false},
    });
    EXPECT_FALSE(Matcher(makeQuery("", 1)).matches("anything"));
}

TEST(FulltextMatcher, BareTermsFindVowelledWords) {
    expectConditions({
        // the marks of the text between the term's letters and after its last letter are passed over
        {"x بِسمِ y", "بسم", 0, true},
        {"xبِسْمِy", "بسم", 1, true},
        {"x بِسمِ اللَّهِ y", "بسم الله", 2, true},
        {"x بِسمِ   اللَّهِ y", "بسم الله", 2, false}, // the phrase keeps its single blank
        {"x بِسمِ y", "بسم  الله", 1, false},       // mode 1 needs every word
        {"x بـسـم y", "بسم", 0, true},            // tatweel
        {"x اللَّهِ y", "الله", 0, true},
        // mode 0: blanks of the text around the word; edges and punctuation as before
        {"بِسمِ y", "بسم", 0, false},
        {"x بِسمِ", "بسم", 0, false},
        {"x بِسمِ، y", "بسم", 0, false},
        {"x بِسمِ\ry", "بسم", 0, false},
        {"x بِسمِهِ y", "بسم", 0, false}, // a longer word
        // a bare alef also stands for its forms; a typed form only for itself
        {"x إِيّاكَ y", "اياك", 0, true},
        {"x أَنا y", "انا", 0, true},
        {"x آمَنَ y", "امن", 1, true},
        {"x انا y", "أنا", 1, false},
        {"x إنا y", "أنا", 1, false},
        // a term holding a mark is compared exactly
        {"x بسم y", "بِسم", 1, false},
        {"x بَسم y", "بِسم", 1, false},
        {"x بِسمِ y", "بِسم", 1, true},
        {"x بِسْمِ y", "بِسم", 1, false},
        {"x بِسمِ y", "بِسمِ", 0, true},
        {"x إِيّاكَ y", "ايّاك", 1, false}, // no alef forms either
        // sp2's folding on both sides, with marks
        {"x عَلِیٌّ y", "علي", 0, true},
        {"x كِتابٌ y", "کتاب", 0, true},
    });
    EXPECT_EQ(makeQuery(cp("بسم الله"), 2).comparison, Comparison::MarkFree);
    EXPECT_EQ(makeQuery(cp("بسم اللَّه"), 1).comparison, Comparison::Exact); // one mark: the whole term
}

TEST(FulltextMatcher, TodaysSpellingFindsTheUthmaniText) {
    // The texts as the disc holds them: every character the code page lacks as a reference.
    expectConditions({
        // each equivalence of the letter tables
        {"x ٱلْكِتَٰبُ y", "الكتاب", 1, true}, // alef wasla, superscript alef
        {"x إِبْرَٰهِيمَ y", "ابراهيم", 1, true},
        {"x ٱلصَّلَوٰةَ y", "الصلاة", 1, true}, // the waw that carries a superscript alef
        {"x ٱلْحَيَوٰةِ y", "الحياة", 1, true},
        {"x مُوسَىٰ y", "موسا", 0, true},       // the alef maksura that carries one
        {"x ءَامَنُوا۟ y", "آمنوا", 0, true},    // hamza and alef for alef madda
        {"x فَـَٔامَنُوا۟ y", "فآمنوا", 0, true},  // the hamza on a tatweel and alef
        {"x يَسۡـَٔلُونَكَ y", "يسألونك", 0, true}, // the hamza on a tatweel for alef hamza
        {"x يَسۡـَٔلُونَكَ y", "يسالونك", 0, true}, // and for the bare alef that stands for it
        {"x سَيِّـَٔةٗ y", "سيئة", 0, true},       // and for yeh hamza
        {"x ٱللَّهِ y", "الله", 0, true},
        // the superscript alef and the Quranic signs are marks
        {"x ذَٰلِكَ ٱلْكِتَٰبُ لَا رَيْبَ ۛ فِيهِ ۛ y", "ذلك الكتب", 2, true},
        {"x إِنَّهُۥ y", "انه", 0, true},
        {"x ٱلرَّحْمَٰنِ y", "الرحمن", 0, true},
        {"x ٱلرَّحْمَٰنِ y", "الرحمان", 0, true},
        {"x عَلَيْهِمْ ۚ y", "عليهم", 1, true},
        // a term typed with marks is compared exactly, references as the characters they are
        {"x ذَٰلِكَ y", "ذَلِكَ", 1, false},
        {"x ذَٰلِكَ y", "ذَٰلِكَ", 1, true},
        {"x ٱلْكِتَٰبُ y", "الْكِتَابُ", 1, false},
        // no rule fires where the text holds none of these characters
        {"x الصلوة y", "الصلاة", 1, false},
        {"x آمد y", "ءامد", 1, false}, // a Persian آ is not hamza and alef
        {"x آمد y", "آمد", 0, true},
        {"x امنوا y", "آمنوا", 1, false},
        {"x سَيِّئَةٌ y", "سيأة", 1, false},   // a hamza seat as written stands for none other
        {"x ءامنوا y", "امنوا", 1, true}, // the alef of the text as it stands
        // a reference is one character: its bytes are no text
        {"x ٰ y", "1648", 1, false},
        {"xٰy", "x&", 1, false},
        {"x&#1575;y", "1575", 1, true}, // the code page holds alef: no reference, text as it stands
        {"x&#01648;y", "01648", 1, true},
        // verse lines that begin after a carriage return and a blank
        {"بِسْمِ ٱللَّهِ (1)\r خَتَمَ ٱللَّهُ (7)", "ختم", 0, true},
        // a mark typed is found in the shapes the Uthmani script writes it in, and they find it
        {"x بِسۡمِ y", "بِسْمِ", 1, true}, // the Uthmani sukun
        {"x بِسْمِ y", "بِسۡمِ", 1, true},
        {"x بِسۡمِ y", "بِسَمِ", 1, false},
        {"x لِّلۡمُتَّقِينَ y", "لِّلْمُتَّقِينَ", 2, true},
        {"x هُدٗى y", "هُدًى", 1, true},   // the open fathatan as the Quran's source writes it
        {"x عَظِيمٞ y", "عَظِيمٌ", 1, true}, // the open dammatan
        {"x ظُلُمَٰتٖ y", "ظُلُمَٰتٍ", 1, true}, // the open kasratan
        {"x عَظِيمٞ y", "عَظِيمٍ", 1, false},
        {"x عَلِيمࣰا y", "عَلِيمًا", 1, true}, // Unicode's open fathatan
        {"x شَيۡءٍ y", "شَيْءٍ", 1, true},
        {"x شَيۡءٍ y", "شَيْءٌ", 1, false},
    });
}

TEST(FulltextFinder, LettersWithSpellingsAloneFindTheFirstWayTheyAreWritten) {
    // Terms whose every letter has spellings: a later match written as typed does not hide an earlier
    // one written by a spelling, and a spelling that begins among the marks starts no term.
    const struct {
        const char *text, *before, *term;
    } cases[] = {
        {"ب ٱا ب اا", "ب ", "اا"},
        {"ب صَلَوٰا ب اا", "ب صَلَ", "اا"},
        {"ب مُوسَىٰا اا", "ب مُوسَ", "اا"},
        {"ب ءَامَ آ", "ب ", "آ"},
        {"ب فَـَٔامَ", "", ""},
        {"ب يَسۡـَٔلُ أ", "ب يَسۡـَٔلُ ", "أ"},
        {"ب ءَايَا آيا", "ب ", "آيا"},
    };
    for (const auto& c : cases) {
        const std::string text = cp(c.text);
        const std::string term = cp(c.term[0] ? c.term : "آ");
        const size_t want = c.term[0] ? cp(c.before).size() : Span::npos;
        for (const ByteFrequency& freq : {ByteFrequency(), ByteFrequency::sample(text)}) {
            const Span got = FoldedFinder(term, Comparison::MarkFree, freq).match(text);
            EXPECT_EQ(got.pos, want) << c.text;
            EXPECT_EQ(got.end, MatchRule(term, Comparison::MarkFree).match(text).end) << c.text;
        }
    }
}

TEST(FulltextFinder, AgreesWithAPlainFoldedSearch) {
    // Small alphabets with the folded letters make many near misses around the vector blocks' edges.
    const std::string alphabet = "ab \xDF\x98\xED\xEC";
    std::mt19937 rng(7);
    auto pick = [&](size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += alphabet[rng() % alphabet.size()];
        return s;
    };
    auto plain = [](std::string_view text, std::string_view needle, size_t from) {
        const std::string t = sp2(text), n = sp2(needle);
        const size_t p = t.find(n, from);
        return p == std::string::npos ? FoldedFinder::npos : p;
    };
    for (int round = 0; round < 3000; ++round) {
        const std::string text = pick(rng() % 150);
        const std::string needle = pick(1 + rng() % 6);
        const FoldedFinder f(needle);
        const size_t from = text.empty() ? 0 : rng() % (text.size() + 1);
        ASSERT_EQ(f.find(text, from), plain(text, needle, from)) << round;
    }
    // A hit in the last bytes, after whole vector blocks.
    std::string longText(1000, 'a');
    longText.replace(997, 3, "b\x98\xEC");
    EXPECT_EQ(FoldedFinder("b\xDF\xED").find(longText), 997u);
    EXPECT_EQ(FoldedFinder("").find("abc"), FoldedFinder::npos);
}

namespace {

// The rule written plainly: the text's marks taken out (positions kept), then a letter by letter
// comparison from each start; the span ends after the marks that follow the last letter.
FoldedFinder::Span plainMarkFree(std::string_view text, std::string_view needle, size_t from) {
    const std::string n = sp2(needle);
    std::vector<size_t> at; // positions of the text's other bytes
    for (size_t i = from; i < text.size(); ++i)
        if (kArabicMarks.find(text[i]) == std::string_view::npos) at.push_back(i);
    auto same = [&](char t, char c) {
        return sp2Byte(static_cast<unsigned char>(c)) == static_cast<unsigned char>(t) ||
               (static_cast<unsigned char>(t) == kAlef && kAlefForms.find(c) != std::string_view::npos);
    };
    for (size_t s = 0; s + n.size() <= at.size(); ++s) {
        size_t j = 0;
        while (j < n.size() && same(n[j], text[at[s + j]]))
            ++j;
        if (j < n.size()) continue;
        size_t end = at[s + n.size() - 1] + 1;
        while (end < text.size() && kArabicMarks.find(text[end]) != std::string_view::npos)
            ++end;
        return {at[s], end};
    }
    return {};
}

FoldedFinder::Span plainExact(std::string_view text, std::string_view needle, size_t from) {
    const size_t p = sp2(text).find(sp2(needle), from);
    if (p == std::string::npos || needle.empty()) return {};
    size_t end = p + needle.size();
    while (end < text.size() && kArabicMarks.find(text[end]) != std::string_view::npos)
        ++end;
    return {p, end};
}

} // namespace

TEST(FulltextFinder, MarkFreeAgreesWithThePlainRuleOnVowelledTexts) {
    // Letters of the rule (alef and its forms, the folded pairs), the marks, and bytes that share a
    // nibble with a mark without being one (0xF4, 0xFC, 0xD0), so that the vector mark test is tried.
    const std::string letters = cp("بسماأإآلهيىكک ") + "\xF4\xFC\xD0";
    const std::string marks(kArabicMarks);
    std::mt19937 rng(13);
    auto text = [&](size_t n, int markShare) {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += static_cast<int>(rng() % 100) < markShare ? marks[rng() % marks.size()]
                                                           : letters[rng() % letters.size()];
        return s;
    };
    // Needles from a few letters, so that near misses abound; every fifth holds a mark (exact).
    const std::string needleLetters = cp("بسماأل ي");
    int found = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string t = text(rng() % 300, static_cast<int>(rng() % 60));
        std::string needle;
        const size_t k = 1 + rng() % 4;
        for (size_t i = 0; i < k; ++i)
            needle += needleLetters[rng() % needleLetters.size()];
        if (round % 5 == 0) needle.insert(rng() % (needle.size() + 1), 1, marks[rng() % marks.size()]);
        if (alltrim(needle).empty()) continue;
        // The text's own byte frequencies (common letters: each block is tested beside the probe
        // letter too) or random rare ones vary how and where the finder probes.
        ByteFrequency freq = ByteFrequency::sample(t);
        if (round % 2)
            for (double& share : freq.share)
                share = (1 + rng() % 1000) / 256000.0;
        const FoldedFinder f(needle, comparisonFor(needle), freq);
        ASSERT_EQ(f.comparison(), round % 5 == 0 ? Comparison::Exact : Comparison::MarkFree);
        const size_t from = t.empty() ? 0 : rng() % (t.size() + 1);
        const FoldedFinder::Span want =
            round % 5 == 0 ? plainExact(t, needle, from) : plainMarkFree(t, needle, from);
        const FoldedFinder::Span got = f.match(t, from);
        ASSERT_EQ(got.pos, want.pos) << round;
        ASSERT_EQ(got.end, want.end) << round;
        found += want.pos != FoldedFinder::npos;
    }
    EXPECT_GT(found, 2000); // the texts make hits as well as misses
}

TEST(FulltextFinder, AgreesWithTheRuleOnTextsWithReferences) {
    // The letters of the spellings and their neighbours, marks as bytes and as references, letters held
    // as references, and the bytes references are made of, alone and in broken ones.
    std::vector<std::string> pieces;
    for (const char* c : {"ا", "أ", "آ", "ء", "و", "ى", "ي", "ب", "س", "ل", "ه", " ", " ", "ٰ",
                          "ٱ", "ٓ",  "ۡ",  "ۚ",  "ۥ", "ٖ",  "ڤ", "ٔ",  "ۦ", "ۧ",  "ئ", "ٞ",  "ࣰ"})
        pieces.push_back(cp(c));
    for (char m : kArabicMarks)
        pieces.emplace_back(1, m);
    for (const char* b : {"&#1575;", "&", ";", "#", "1", "6", "&#16", "48;"})
        pieces.emplace_back(b);
    const std::vector<std::string> needleLetters = {
        cp("ا"), cp("آ"), cp("ء"), cp("و"), cp("ى"), cp("ب"), cp("ل"), cp("ه"), " ",    "1",   "&",
        ";",     cp("ي"), cp("أ"), cp("ئ"), cp("ٱ"), cp("ٰ"),  cp("َ"),  cp("ْ"),  cp("ً"), cp("ۡ")};
    std::mt19937 rng(17);
    int found = 0, longOnes = 0;
    for (int round = 0; round < 40000; ++round) {
        // Short texts and texts across several vector steps; common pieces make the eager tests run.
        std::string t;
        const size_t want = round % 3 ? rng() % 120 : 130 + rng() % 400;
        const size_t common = rng() % pieces.size();
        while (t.size() < want)
            t += pieces[rng() % 3 ? rng() % pieces.size() : common];
        std::string needle;
        const size_t k = 1 + rng() % 4;
        for (size_t i = 0; i < k; ++i)
            needle += needleLetters[rng() % (round % 4 ? needleLetters.size() - 5 : needleLetters.size())];
        if (alltrim(needle).empty()) continue;
        ByteFrequency freq = ByteFrequency::sample(t);
        if (round % 2)
            for (double& share : freq.share)
                share = (1 + rng() % 1000) / 256000.0;
        const Comparison how = comparisonFor(needle);
        const size_t from = t.empty() ? 0 : rng() % (t.size() + 1);
        const FoldedFinder::Span got = FoldedFinder(needle, how, freq).match(t, from);
        const Span ruled = MatchRule(needle, how).match(t, from);
        ASSERT_EQ(got.pos, ruled.pos) << round;
        ASSERT_EQ(got.end, ruled.end) << round;
        found += ruled.pos != Span::npos;
        longOnes += ruled.pos != Span::npos && t.size() > 130;
    }
    EXPECT_GT(found, 3000);
    EXPECT_GT(longOnes, 1000);
}

TEST(FulltextFinder, OneMarkInAMarkPoorTextIsPassedOver) {
    // Texts of common letters without marks take the quick vector tests; a single mark of each kind
    // within or after the word, with the word at each place around the vector steps' edges, must
    // still be passed over (common letters: each block tests the bytes beside the probe letter).
    const std::string letters = cp("بسماله ي");
    std::mt19937 rng(5);
    std::string base;
    for (int i = 0; i < 400; ++i)
        base += letters[rng() % letters.size()];
    for (const std::string& word : {cp("سم"), cp("بسم"), cp("اله"), cp("بسم ال")}) {
        for (char mark : kArabicMarks) {
            for (size_t at = 50; at < 150; ++at) {
                for (size_t after = 0; after < word.size(); ++after) {
                    std::string t = base;
                    t.replace(at, word.size(), word);
                    t.insert(at + after + 1, 1, mark);
                    const FoldedFinder f(word, Comparison::MarkFree, ByteFrequency::sample(t));
                    const FoldedFinder::Span want = plainMarkFree(t, word, 0), got = f.match(t);
                    ASSERT_EQ(got.pos, want.pos) << at << " " << after;
                    ASSERT_EQ(got.end, want.end) << at << " " << after;
                }
            }
        }
    }
}

TEST(FulltextProgress, PercentAndText) {
    EXPECT_EQ(progressPercent(29, 100), 29); // exact, where 29 / 100 * 100 in floating point is 28.99...
    EXPECT_EQ(progressPercent(1, 3), 33);
    EXPECT_EQ(progressPercent(7, 7), 100);
    EXPECT_EQ(progressPercent(9, 7), 100);
    EXPECT_EQ(progressPercent(1, 0), 0);
    EXPECT_EQ(progressText(12), "12 :\xCA\xDA\xCF\xC7\xCF \xCC\xE6\xC7\xC8 ");
}

namespace {

class FulltextScan : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeCatalogue(dir.path(), {{"B1", "Book"}},
                             {{"B1", "  one  ", "x ab y", ""},    // 1
                              {"B1", "two", "nothing here", ""},  // 2
                              {"B1", "three", "ab at start", ""}, // 3
                              {"B1", "gone", "x ab y", "", true}, // 4 deleted
                              {"B1", "five", "so ab too", ""},    // 5
                              {"B1", "six", "", ""},              // 6 empty text
                              {"B1", "seven", "last ab ok", ""}}, // 7
                             test::kSearchTestWidths);
    }
    std::vector<Hit> run(const Query& q, ScanOptions opt = {}, int cancelAfter = -1,
                         ScanSummary* sum = nullptr) {
        Catalogue c = Catalogue::open(PathResolver(dir.path()));
        std::vector<Hit> hits;
        ScanHooks hooks;
        hooks.found = [&](const Hit& h) { hits.push_back(h); };
        hooks.cancelled = [&] { return cancelAfter >= 0 && static_cast<int>(hits.size()) >= cancelAfter; };
        hooks.pollInterval = std::chrono::milliseconds(0);
        const ScanSummary s = scan(c.chapters(), q, hooks, opt);
        EXPECT_EQ(c.chapters().recno(), c.chapters().recordCount() + 1); // left at the end position
        EXPECT_EQ(s.count, static_cast<int>(hits.size()));
        if (sum) *sum = s;
        return hits;
    }
    test::ScratchDir dir;
};

std::vector<uint32_t> recnos(const std::vector<Hit>& hits) {
    std::vector<uint32_t> r;
    for (const Hit& h : hits)
        r.push_back(h.recno);
    return r;
}

} // namespace

TEST_F(FulltextScan, ResultsInPhysicalOrderWithProgress) {
    ScanSummary s;
    const std::vector<Hit> hits = run(makeQuery("ab", 0), {}, -1, &s);
    EXPECT_FALSE(s.cancelled);
    ASSERT_EQ(recnos(hits), (std::vector<uint32_t>{1, 5, 7}));
    EXPECT_EQ(hits[0].title, "one");
    EXPECT_EQ(hits[0].percent, 14); // 1 of 7 records
    EXPECT_EQ(hits[1].percent, 71);
    EXPECT_EQ(hits[2].percent, 100);
    EXPECT_EQ(hits[2].count, 3);
    EXPECT_EQ(hits[2].text, progressText(3));
    EXPECT_EQ(recnos(run(makeQuery("ab", 1))), (std::vector<uint32_t>{1, 3, 5, 7}));
    EXPECT_TRUE(run(makeQuery("  ", 1)).empty());
}

TEST_F(FulltextScan, CancelKeepsTheResultsFoundSoFar) {
    for (unsigned threads : {1u, 3u}) {
        ScanOptions opt;
        opt.threads = threads;
        opt.chunkRecords = 1;
        ScanSummary s;
        // The flag is tested after every result: set at the second, the scan ends there.
        EXPECT_EQ(recnos(run(makeQuery("ab", 1), opt, 2, &s)), (std::vector<uint32_t>{1, 3})) << threads;
        EXPECT_TRUE(s.cancelled);
        // Set before anything is found: the poll between records ends the scan with nothing.
        EXPECT_TRUE(run(makeQuery("ab", 1), opt, 0, &s).empty());
        EXPECT_TRUE(s.cancelled);
    }
}

TEST(FulltextScanLarge, ParallelDeliversWhatTheSequentialScanDoes) {
    test::ScratchDir dir;
    std::mt19937 rng(11);
    const std::vector<std::string> words = {"ab", "cd", "ef", "کتاب", "علی", "abcd", "x"};
    std::vector<test::ChapterRow> chapters;
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        const int n = static_cast<int>(rng() % 40);
        for (int w = 0; w < n; ++w)
            text += words[rng() % words.size()] + (rng() % 5 ? " " : "\r");
        chapters.push_back({"B1", "c" + std::to_string(i), cp(text), "", rng() % 50 == 0});
    }
    test::writeCatalogue(dir.path(), {{"B1", "Book"}}, chapters, test::kSearchTestWidths);
    Catalogue c = Catalogue::open(PathResolver(dir.path()));

    auto run = [&](const Query& q, unsigned threads, int cancelAfter) {
        std::vector<Hit> hits;
        ScanHooks hooks;
        hooks.found = [&](const Hit& h) { hits.push_back(h); };
        hooks.cancelled = [&] { return cancelAfter >= 0 && static_cast<int>(hits.size()) >= cancelAfter; };
        ScanOptions opt;
        opt.threads = threads;
        opt.chunkRecords = 37;
        scan(c.chapters(), q, hooks, opt);
        return hits;
    };
    for (const char* term : {"ab", "ab cd", "كتاب علي", "abcd x", "zz"}) {
        for (int mode : {0, 1, 2}) {
            const Query q = makeQuery(cp(term), mode);
            const std::vector<Hit> seq = run(q, 1, -1);
            for (int cancelAfter : {-1, 5}) {
                const std::vector<Hit> par = run(q, 4, cancelAfter);
                const size_t want = cancelAfter < 0 ? seq.size() : std::min<size_t>(seq.size(), 5);
                ASSERT_EQ(par.size(), want) << term << " " << mode;
                for (size_t i = 0; i < par.size(); ++i) {
                    EXPECT_EQ(par[i].recno, seq[i].recno);
                    EXPECT_EQ(par[i].title, seq[i].title);
                    EXPECT_EQ(par[i].percent, seq[i].percent);
                    EXPECT_EQ(par[i].text, seq[i].text);
                }
            }
        }
    }
}

// One damaged chapter costs that chapter only: the scan passes over it, says which and why in its place
// in the order, and finds every intact chapter after it.
TEST_F(FulltextScan, ADamagedTextIsSkippedAndTheScanGoesOn) {
    // Record 5's memo block number is made to point far past the end of the memo file.
    test::damageMemo(dir.path() / "data" / "LibList.dbf", 5);

    for (unsigned threads : {1u, 3u}) {
        ScanOptions opt;
        opt.threads = threads;
        opt.chunkRecords = 1;
        Catalogue c = Catalogue::open(PathResolver(dir.path()));
        std::vector<std::string> seen;
        ScanHooks hooks;
        hooks.found = [&](const Hit& h) {
            seen.push_back(std::to_string(h.recno) + ":" + std::to_string(h.count));
        };
        hooks.skipped = [&](uint32_t r, const std::string& why) {
            seen.push_back("skip " + std::to_string(r));
            EXPECT_NE(why.find("record 5"), std::string::npos) << why;
        };
        const ScanSummary s = scan(c.chapters(), makeQuery("ab", 1), hooks, opt);
        EXPECT_EQ(seen, (std::vector<std::string>{"1:1", "3:2", "skip 5", "7:3"})) << threads;
        EXPECT_EQ(s.count, 3);
        EXPECT_EQ(s.skipped, 1);
        EXPECT_EQ(c.chapters().recno(), c.chapters().recordCount() + 1);
    }
}

#ifndef _WIN32
// The memo file cut short while a search runs (a copy replaced, a disc ejected): the chapters whose
// text lay past the new end are skipped as damaged ones, and the reader lives.
TEST(FulltextScanTruncated, ChaptersPastTheNewEndAreSkipped) {
    std::vector<test::ChapterRow> rows;
    for (int i = 0; i < 60; ++i)
        rows.push_back({"B1", "c" + std::to_string(i + 1), "x ab " + std::string(3000, 'y'), ""});
    // One thread: cut while the scan runs, at its first result. Four: cut after the tables were
    // opened, before the scan (the threads would otherwise have read ahead of the cut).
    for (unsigned threads : {1u, 4u}) {
        test::ScratchDir dir;
        test::writeCatalogue(dir.path(), {{"B1", "Book"}}, rows, test::kSearchTestWidths);
        const std::filesystem::path fpt = dir.path() / "data" / "LibList.fpt";
        auto cut = [&] { std::filesystem::resize_file(fpt, 512 + 8 * 4096); };
        Catalogue c = Catalogue::open(PathResolver(dir.path()));
        if (threads > 1) cut();
        ScanHooks hooks;
        std::vector<uint32_t> found, skipped;
        hooks.found = [&](const Hit& h) {
            found.push_back(h.recno);
            if (found.size() == 1 && threads == 1) cut();
        };
        hooks.skipped = [&](uint32_t r, const std::string& why) {
            skipped.push_back(r);
            EXPECT_NE(why.find("cannot be read"), std::string::npos) << why;
        };
        ScanOptions opt;
        opt.threads = threads;
        opt.chunkRecords = 1;
        const ScanSummary s = scan(c.chapters(), makeQuery("ab", 1), hooks, opt);
        EXPECT_GE(found.size(), 1u);
        EXPECT_GT(s.skipped, 40) << threads;
        // The record cut in its last page reads as zeros there, which is no hit: at most one is neither.
        EXPECT_GE(found.size() + skipped.size() + 1, rows.size()) << threads;
        ASSERT_FALSE(skipped.empty());
        EXPECT_LT(found.back(), skipped.front()) << threads;
        EXPECT_EQ(skipped.back(), rows.size());

        // A chapter page of such a record: the chapter cannot be read, the reader goes on.
        ASSERT_TRUE(c.chapters().go(skipped.back()));
        EXPECT_THROW(chapterPageBody(c.chapters()), UnreadableChapter);
    }
}
#endif
