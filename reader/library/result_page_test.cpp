#include "reader/library/result_page.h"
#include "reader/library/test_support.h"

#include "reader/helpers/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>

using namespace tavorin;
using namespace tavorin::resultpage;
using fulltext::makeQuery;
using test::cp;

namespace {
// The highlight markup around a text, written out for the expected pages.
std::string hl(std::string_view s) {
    return "<span style=\"background-color: yellow;\"><b>" + std::string(s) + "</b></span>";
}
const std::string A = "<A name=\"TOP\"> </A>";
} // namespace

TEST(ResultPageAnchor, PositionOfTheFirstHitInTextContent) {
    struct Case {
        const char* text;
        const char* positioning;
        size_t p;
    };
    const Case cases[] = {
        {"ab cd", "ab", 1},                            // hit at the start
        {"xx ab", "ab", 3},                            // back to the blank before the word
        {"xx yyab", "ab", 3},                          // inside a word: back to the word's blank
        {"xxab", "ab", 3},                             // no blank before: the hit itself
        {"xx ab cd", " ab ", 3},                       // the blank of the positioning string itself
        {"zz", "ab", 1},                               // not there
        {"<font color=red>ab</font>", "ab", 17},       // the blank inside the tag is not text
        {"<b title=ab>x</b> y ab", "ab", 20},          // an occurrence inside a tag is not a hit
        {"x &amp;amp", "amp", 2},                      // nor one inside a character reference
        {"x \xDF\xCA\xC7\xC8", "\x98\xCA\xC7\xC8", 2}, // folded: the stored letters may differ
    };
    for (const Case& c : cases)
        EXPECT_EQ(anchorPosition(c.text, c.positioning), c.p) << c.text;
}

TEST(ResultPageHighlight, ByModeAndNeverInsideMarkup) {
    struct Case {
        const char* text;
        const char* term;
        int searchMode, optionNow;
        std::string page;
    };
    const Case cases[] = {
        {"x ab cd y ab cd", "ab cd", 2, 2, "x" + A + " " + hl("ab cd") + " y " + hl("ab cd")},
        {"ab xcd", "ab cd", 1, 1, A + hl("ab") + " x" + hl("cd")},
        // the option group's value when the result opens decides: words, not the phrase
        {"x ab cd", "ab cd", 2, 0, "x" + A + " " + hl("ab") + " " + hl("cd")},
        {"x ab", "ab", 0, 0, A + "x " + hl("ab")}, // " ab " not there: anchor at 1
        // tags, references, the anchor and earlier highlighting stay whole
        {"<b>b</b> c", "b", 1, 1, "<b>" + A + hl("b") + "</b> c"},
        {"o span", "o span", 1, 1, A + hl("o") + " " + hl("span")},
        {"x yellow color", "yellow color b", 1, 1, "x" + A + " " + hl("yellow") + " " + hl("color")},
        {"x TOP name", "TOP name", 1, 1, "x" + A + " " + hl("TOP") + " " + hl("name")},
        {"&nbsp;nbsp", "nbsp", 1, 1, "&nbsp;" + A + hl("nbsp")},
        {"<font color=red>ab</font>", "color ab", 1, 1, A + "<font color=red>" + hl("ab") + "</font>"},
        // a later word may lie inside an earlier one: the marks nest
        {"abc", "abc b", 1, 1, A + hl("a" + hl("b") + "c")},
        // folded: the stored letters are kept inside the marks
        {"x \x98\xCA\xC7\xC8", "\xDF\xCA\xC7\xC8", 2, 2, "x" + A + " " + hl("\x98\xCA\xC7\xC8")},
    };
    for (const Case& c : cases) {
        std::string want = c.page;
        if (want.find(A) == std::string::npos) want = A + want;
        EXPECT_EQ(markText(c.text, makeQuery(c.term, c.searchMode), c.optionNow), want) << c.text;
    }
}

TEST(ResultPageHighlight, VowelledWordsWholeWithTheirMarks) {
    struct Case {
        const char* text;
        const char* term;
        int mode;
        std::string page; // UTF-8
    };
    const Case cases[] = {
        // the whole vowelled word, its last mark included; the anchor before the blank of the first hit
        {"قال اللَّهِ x", "الله", 1, "قال" + A + " " + hl("اللَّهِ") + " x"},
        {"xx بِسمِ yy", "بسم", 0, "xx" + A + " " + hl("بِسمِ") + " yy"},
        // a term that ends before a mark keeps the mark inside, also a term compared exactly
        {"x بِسْمِ", "بس", 1, "x" + A + " " + hl("بِسْ") + "مِ"},
        {"x بِسْمِ", "بِس", 1, "x" + A + " " + hl("بِسْ") + "مِ"},
        // inside a longer vowelled word: the anchor goes back to the word's blank
        {"xx الرَّحْمَنِ", "رحمن", 1, "xx" + A + " ال" + hl("رَّحْمَنِ")},
        // a phrase over two vowelled words
        {"x بِسمِ اللَّهِ y", "بسم الله", 2, "x" + A + " " + hl("بِسمِ اللَّهِ") + " y"},
        // an alef form found by a bare alef
        {"x إِيّاكَ", "اياك", 1, "x" + A + " " + hl("إِيّاكَ")},
        // a hit at the very start: the anchor at the start
        {"بِسمِ x", "بسم", 1, A + hl("بِسمِ") + " x"},
        // the Uthmani text holds references: each a character of the word, with its marks and signs
        {"x ذَٰلِكَ ٱلۡكِتَٰبُ y", "الكتاب", 1, "x ذَٰلِكَ" + A + " " + hl("ٱلۡكِتَٰبُ") + " y"},
        {"x لَا رَيۡبَۛ فِيهِ", "ريب", 0, "x لَا" + A + " " + hl("رَيۡبَۛ") + " فِيهِ"},
        {"x ٱلصَّلَوٰةَ y", "الصلاة", 1, "x" + A + " " + hl("ٱلصَّلَوٰةَ") + " y"},
        {"x ءَامَنُوا۟ y", "آمنوا", 2, "x" + A + " " + hl("ءَامَنُوا۟") + " y"},
        // a reference's bytes are no text: nothing to highlight
        {"x ذَٰلِكَ", "1648", 1, A + "x ذَٰلِكَ"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(markText(cp(c.text), makeQuery(cp(c.term), c.mode), c.mode), cp(c.page)) << c.text;
}

TEST(ResultPageBody, BytesWithHeaderTextAndFootnotes) {
    test::ScratchDir dir;
    test::writeCatalogue(
        dir.path(), {{.code = "B1", .name = "Book", .lan = "1", .idall = "3"}},
        {{"B1", "  Ch  ", " x ab\ry ", "n1\rn2 "}, {"ZZ", "Lost", "<font\rcolor=red>ab</font>\rz", "\r\n\t"}},
        test::kSearchTestWidths);
    const PathResolver paths(dir.path());
    Catalogue c = Catalogue::open(paths);
    ASSERT_TRUE(c.chapters().go(1));
    const fulltext::Query q = makeQuery("ab", 1);
    const std::string base = "file:///srv/Lib";
    const std::string body = resultPageBody(c.books(), c.chapters(), q, 1, base);
    const std::string want = "<center><B><font color=red>Book" + std::string(26, ' ') +
                             "</font></b></center> \r<font color=green>" + cp("زبان کتاب: ") + "</font>" +
                             cp("فارسي") +
                             "<BR>\r<center><img width=\"100px\"  "
                             "src=\"file:///srv/Lib/images/bookimage/B1%20%20%20%20%20%20.png\">"
                             "</center>\r" +
                             "<BR> <font color=Green>Ch</font></center><BR><p align=justify>x" + A + " " +
                             hl("ab") + "\r<BR>y</p><BR> <hr> <h6>n1\r<BR>n2</h6>";
    EXPECT_EQ(body, want);

    // A book code missing from the book table: no header. A carriage return inside a tag stays bare.
    // Footnotes of line ends and tabs only count as none.
    ASSERT_TRUE(c.chapters().go(2));
    EXPECT_EQ(resultPageBody(c.books(), c.chapters(), q, 1, base),
              "<BR> <font color=Green>Lost</font></center><BR><p align=justify><font\rcolor=red>" + A +
                  hl("ab") + "</font>\r<BR>z</p>");
}

namespace {
// The page's marking as plainly as it can be said: a copy of the text with a flag on every byte of
// markup, words searched in the copy as the earlier steps left it. Slow, and a copy per step.
struct Oracle {
    std::string bytes;
    std::vector<bool> markup;

    explicit Oracle(std::string_view text) : bytes(text), markup(text.size(), false) {
        for (size_t i = 0; i < text.size(); ++i) {
            size_t end = std::string::npos;
            const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
            const bool alnum = next < 0x80 && std::isalnum(next);
            if (text[i] == '<' && (alnum || next == '/' || next == '!' || next == '?')) {
                const size_t close = text.find('>', i + 1);
                if (close != std::string::npos) end = close + 1;
            } else if (text[i] == '&') {
                size_t j = i + 1;
                if (j < text.size() && text[j] == '#') ++j;
                const size_t first = j;
                while (j < text.size() && j - first < 32 && static_cast<unsigned char>(text[j]) < 0x80 &&
                       std::isalnum(static_cast<unsigned char>(text[j])))
                    ++j;
                if (j > first && j < text.size() && text[j] == ';') end = j + 1;
            }
            if (end == std::string::npos) continue;
            for (size_t k = i; k < end; ++k)
                markup[k] = true;
            i = end - 1;
        }
    }
    size_t findPlain(const std::string& needle, size_t from) const {
        const std::string folded = sp2(bytes), n = sp2(needle);
        for (size_t p = folded.find(n, from); p != std::string::npos; p = folded.find(n, p + 1))
            if (std::none_of(markup.begin() + long(p), markup.begin() + long(p + n.size()),
                             [](bool m) { return m; }))
                return p;
        return std::string::npos;
    }
    void insert(size_t pos, std::string_view what) {
        bytes.insert(pos, what);
        markup.insert(markup.begin() + long(pos), what.size(), true);
    }
    void anchor(const std::string& positioning) {
        size_t at = 0;
        const size_t hit = positioning.empty() ? std::string::npos : findPlain(positioning, 0);
        if (hit != std::string::npos) {
            at = hit;
            for (size_t q = hit + 1; q-- > 0;)
                if (bytes[q] == ' ' && !markup[q]) {
                    at = q;
                    break;
                }
        }
        insert(at, A);
    }
    void highlight(const std::string& needle) {
        if (needle.empty()) return;
        std::vector<size_t> hits;
        for (size_t p = findPlain(needle, 0); p != std::string::npos;
             p = findPlain(needle, p + needle.size()))
            hits.push_back(p);
        for (size_t k = hits.size(); k-- > 0;) {
            insert(hits[k] + needle.size(), "</b></span>");
            insert(hits[k], "<span style=\"background-color: yellow;\"><b>");
        }
    }
    std::string broken() const {
        std::string out;
        for (size_t i = 0; i < bytes.size(); ++i) {
            out += bytes[i];
            if (bytes[i] == '\r' && !markup[i]) out += "<BR>";
        }
        return out;
    }
};

std::string oracleText(std::string_view text, const fulltext::Query& q, int option) {
    Oracle o(text);
    o.anchor(q.positioning);
    if (option == 2) {
        o.highlight(q.highlight);
    } else {
        for (const std::string& w : q.words)
            o.highlight(w);
    }
    return std::string(alltrim(o.broken()));
}
} // namespace

// The marking agrees byte for byte with the plain statement of it on texts dense in markup, blanks,
// line ends, folded letters and the words of the page's own markup.
TEST(ResultPageBody, AgreesWithThePlainMarkingOnDenseTexts) {
    const std::vector<std::string> pieces = {"a",    "b",    "ab",   " ",   " ",     "\r", "<",    ">",
                                             "<b>",  "</b>", "&",    ";",   "&amp;", "#",  "x",    "\xDF",
                                             "\x98", "\xED", "\xEC", "TOP", "span",  "<a", "&#1;", "b c"};
    const std::vector<std::string> terms = {"a",
                                            "ab",
                                            "b a",
                                            "x ab",
                                            "\xDF"
                                            "a",
                                            "b \xED",
                                            "span b",
                                            "a a"};
    std::mt19937 rng(5);
    std::vector<test::ChapterRow> rows;
    for (int i = 0; i < 400; ++i) {
        std::string text;
        const int n = static_cast<int>(rng() % 30);
        for (int k = 0; k < n; ++k)
            text += pieces[rng() % pieces.size()];
        rows.push_back({"B1", "c", text, ""});
    }
    test::ScratchDir dir;
    test::writeCatalogue(dir.path(), {{"B1", "Book"}}, rows, test::kSearchTestWidths);
    Catalogue c = Catalogue::open(PathResolver(dir.path()));
    const std::string open = "<BR> <font color=Green>c</font></center><BR><p align=justify>";
    for (uint32_t r = 1; r <= rows.size(); ++r) {
        ASSERT_TRUE(c.chapters().go(r));
        for (const std::string& term : terms) {
            for (int mode : {0, 1, 2}) {
                const fulltext::Query q = makeQuery(term, mode);
                for (int option : {mode, 2 - mode}) {
                    const std::string body = resultPageBody(c.books(), c.chapters(), q, option, "");
                    const size_t at = body.find(open);
                    ASSERT_NE(at, std::string::npos);
                    ASSERT_EQ(body.substr(at + open.size(), body.size() - at - open.size() - 4),
                              oracleText(rows[r - 1].dsc, q, option))
                        << "record " << r << " term " << term << " mode " << mode << " option " << option;
                }
            }
        }
    }
}
