#include "reader/library/result_page.h"
#include "reader/library/test_support.h"

#include <gtest/gtest.h>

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

TEST(ResultPageBody, BytesWithHeaderTextAndFootnotes) {
    test::ScratchDir dir;
    test::writeCatalogue(
        dir.path(), {{.code = "B1", .name = "Book", .lan = "1", .idall = "3"}},
        {{"B1", "  Ch  ", " x ab\ry ", "n1\rn2 "}, {"ZZ", "Lost", "<font\rcolor=red>ab</font>\rz", ""}},
        test::kSearchTestWidths);
    const PathResolver paths(dir.path());
    Catalogue c = Catalogue::open(paths);
    ASSERT_TRUE(c.chapters().go(1));
    const fulltext::Query q = makeQuery("ab", 1);
    const std::string base = paths.baseDirText();
    const std::string body = resultPageBody(c.books(), c.chapters(), q, 1, base);
    const std::string want = "<center><B><font color=red>Book" + std::string(26, ' ') +
                             "</font></b></center> \r<font color=green>" + cp("زبان کتاب: ") + "</font>" +
                             cp("فارسي") + "<BR>\r<center><img width=\"100px\"  src=\"file://" + base +
                             "/images/bookimage/B1      .png\"></center>\r" +
                             "<BR> <font color=Green>Ch</font></center><BR><p align=justify>x" + A + " " +
                             hl("ab") + "\r<BR>y</p><BR> <hr> <h6>n1\r<BR>n2</h6>";
    EXPECT_EQ(body, want);

    // A book code missing from the book table: no header. A carriage return inside a tag stays bare.
    ASSERT_TRUE(c.chapters().go(2));
    EXPECT_EQ(resultPageBody(c.books(), c.chapters(), q, 1, base),
              "<BR> <font color=Green>Lost</font></center><BR><p align=justify><font\rcolor=red>" + A +
                  hl("ab") + "</font>\r<BR>z</p>");
}
