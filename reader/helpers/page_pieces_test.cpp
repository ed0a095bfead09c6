#include "reader/helpers/page_pieces.h"

#include <gtest/gtest.h>

#include <string>

using namespace tavorin;

namespace tavorin::test {
namespace {

// The first piece as text: the part of html before the cut.
std::u16string first(const std::u16string& html, size_t chars) {
    return html.substr(0, firstPieceEnd(html, chars));
}

TEST(PagePieces, CutsAtTheFirstBlankOutsideMarkupAfterEnoughText) {
    struct Case {
        std::u16string html;
        size_t chars;
        std::u16string want;
    };
    const Case cases[] = {
        {u"aaa bbb ccc", 2, u"aaa "},
        {u"aaa bbb ccc", 4, u"aaa bbb "},
        {u"aaa\rbbb", 1, u"aaa\r"},
        // blanks inside tags and attribute values do not count, nor does the markup as text
        {u"<p align=justify>ab cd</p>", 2, u"<p align=justify>ab "},
        {u"<font color=\"dark green\"><b>x y", 1, u"<font color=\"dark green\"><b>x "},
        {u"<a title='a > b'>xx yy", 2, u"<a title='a > b'>xx "},
        // a comment and a script are markup, whatever they hold
        {u"<!-- a b > c -->xy z", 2, u"<!-- a b > c -->xy "},
        {u"<script>if (a < b) x = ' ';</script>ab cd", 2, u"<script>if (a < b) x = ' ';</script>ab "},
        // a character reference is one character
        {u"&amp;&#1575; b c", 2, u"&amp;&#1575; "},
        // a '<' that opens no tag is text
        {u"a < b c", 3, u"a < "},
        // no blank after enough text: the whole body
        {u"<p>abc</p>", 1, u"<p>abc</p>"},
        {u"short", 100, u"short"},
        {u"", 10, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(first(c.html, c.chars), c.want) << std::string(c.html.begin(), c.html.end());
}

TEST(PagePieces, CutsCountTheTextBeforeThem) {
    const std::u16string html = u"<b>ab</b> &amp;c d";
    const TextCut cut = cutAfterText(html, 4);
    EXPECT_EQ(html.substr(0, cut.at), u"<b>ab</b> &amp;c ");
    EXPECT_EQ(cut.text, 6u);
    EXPECT_EQ(cutAfterText(html, 100).text, 7u);
    // Where a text character starts: after the markup before it, never inside a reference.
    EXPECT_EQ(html.substr(cutAtText(html, 3).at), u"&amp;c d");
    EXPECT_EQ(html.substr(cutAtText(html, 2).at), u" &amp;c d");
    EXPECT_EQ(cutAtText(u"a\r\nb", 2).at, 3u); // CR and LF are one character, as in the document
    EXPECT_EQ(cutAtText(html, 100).at, html.size());
}

// A piece cut from the middle of a chapter's paragraph is put in that paragraph's own elements.
TEST(PagePieces, OpenElementsAtACutAreThoseStillOpen) {
    const std::u16string body =
        u"<font color=Green><B><center>T</center></b></font><BR><p align=justify>one <i>two<br/> three "
        u"<img src=x> four <!-- <b> --><script>'<u>'</script><P class=x>five </i>six";
    const auto at = [&](std::u16string_view word) { return body.find(word); };
    EXPECT_EQ(openElementsAt(body, at(u"one")), u"<p align=justify>");
    EXPECT_EQ(openElementsAt(body, at(u"three")), u"<p align=justify><i>");
    EXPECT_EQ(openElementsAt(body, at(u"four")), u"<p align=justify><i>");
    EXPECT_EQ(openElementsAt(body, at(u"five")), u"<P class=x>"); // a paragraph ends at the next
    EXPECT_EQ(openElementsAt(body, at(u"six")), u"<P class=x>");
    EXPECT_EQ(openElementsAt(body, 0), u"");
}

TEST(PagePieces, FirstPieceFillsTheViewWithinBounds) {
    const size_t normal = firstPieceChars(720, 600, 1.0);
    EXPECT_GE(normal, 2u * 720 * 600 / (6 * 15));
    // zoomed out, a screen holds more text
    EXPECT_GT(firstPieceChars(720, 600, 0.5), normal);
    EXPECT_EQ(firstPieceChars(100, 100, 1.0), 4096u);
    EXPECT_EQ(firstPieceChars(4000, 4000, 0.25), 65536u);
    EXPECT_EQ(firstPieceChars(720, 600, 0), normal);
}

} // namespace
} // namespace tavorin::test
