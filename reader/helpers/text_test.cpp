/*
 * Checks the text helpers and the cp1256 codec on small inputs whose results can be worked out by
 * hand. Byte mappings and the codec's round trip run over all 256 byte values, so a change to a
 * byte that should stay as it is shows up too. The expected strings are raw cp1256 bytes, written
 * as hex escapes where they are not ASCII.
 */
#include "reader/helpers/cp1256.h"
#include "reader/helpers/text.h"

#include <gtest/gtest.h>

using namespace tavorin;

TEST(Text, TadadCountsOverlapping) {
    EXPECT_EQ(TADAD_("aa", "aaaa"), 3);
    EXPECT_EQ(TADAD_(" ", "a b c"), 2);
    EXPECT_EQ(TADAD_("", "abc"), 0);
    EXPECT_EQ(TADAD_("x", ""), 0);
    // Only occurrences that are in the text: none made up by joining what lies around a hit.
    EXPECT_EQ(TADAD_("ab", "aabb"), 1);
}

TEST(Text, RRandHasExactlyNDigits) {
    // 1 and 10 are the ends of the accepted range. The digits are random, so each length is drawn
    // 200 times and only its form is checked; a wrong length stops the test at once.
    for (int n : {1, 8, 10}) {
        for (int i = 0; i < 200; ++i) {
            const std::string r = R_RAND(n);
            ASSERT_EQ(r.size(), static_cast<size_t>(n));
            EXPECT_NE(r[0], '0');
            EXPECT_EQ(r.find_first_not_of("0123456789"), std::string::npos);
        }
    }
}

TEST(Text, SpRightAligns) {
    EXPECT_EQ(s_p(7, 2), " 7");
    EXPECT_EQ(s_p("  12  ", 4), "  12");
    EXPECT_EQ(s_p(12345, 4), "2345");
    EXPECT_EQ(s_p(37, 10), "        37");
}

TEST(Text, Sp2AndSp4MapOnlyTheirBytes) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string two = sp2(all), four = sp4(all);
    // The byte value is printed on failure, since the loop alone would not tell which of the 256
    // went wrong.
    for (int b = 0; b < 256; ++b) {
        const auto c2 = static_cast<unsigned char>(two[b]), c4 = static_cast<unsigned char>(four[b]);
        EXPECT_EQ(c2, b == 0xEC ? 0xED : b == 0x98 ? 0xDF : b) << b;
        EXPECT_EQ(c4, (b == 0xFE || b == 0x9D) ? ' ' : b) << b;
    }
}

TEST(Text, Html2txt) {
    EXPECT_EQ(html2txt("<b>x</b> y"), "x y");
    EXPECT_EQ(html2txt("a<b"), "ab");
    EXPECT_EQ(html2txt("a>b<i>c"), "i>c");
    EXPECT_EQ(html2txt("x&amp;y"), "x&amp;y");
    // The literal is split after \xFE because a hex escape takes in every hex digit that follows,
    // and the d would become part of it.
    EXPECT_EQ(html2txt("a&nbsp;b&quot;c\xFE"
                       "d\x9D"),
              "a b\"c d ");
}

TEST(Text, ValReadsLikeTheReader) {
    EXPECT_EQ(val("  3.9xyz"), 3.9);
    EXPECT_EQ(val("12"), 12);
    EXPECT_EQ(val("abc"), 0);
    EXPECT_EQ(val(""), 0);
    EXPECT_EQ(val("-4"), -4);
    EXPECT_EQ(val("1e3"), 1000);
    EXPECT_EQ(val("1e"), 1);
}

TEST(Text, CollapseAndTrim) {
    EXPECT_EQ(collapseBlanks("a  b     c"), "a b c");
    EXPECT_EQ(alltrim("  a b  "), "a b");
    EXPECT_EQ(alltrim("   "), "");
    EXPECT_TRUE(textEquals("abc  ", "abc"));
    EXPECT_FALSE(textEquals(" abc", "abc"));
    for (const char* blank : {"", "   ", "\r", "\r\n\t \n"})
        EXPECT_TRUE(blankText(blank)) << blank;
    for (const char* text : {"\r.\r", " a ", "\xA0"}) // a no-break space is text
        EXPECT_FALSE(blankText(text)) << text;
}

TEST(Cp1256, RoundTripsAllBytes) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(cp1256::fromUtf8(cp1256::toUtf8(all)), all);
    EXPECT_EQ(cp1256::toUnicode(0xF0), U'\u064B'); // a vowel mark among the Latin letters
    EXPECT_EQ(cp1256::toUnicode(0xF4), U'\u00F4');
    EXPECT_EQ(cp1256::toUnicode(0x98), U'\u06A9');
}

TEST(Cp1256, BestFitForPersianKeyboard) {
    // Persian yeh inside a word, at its end, and before a mark; heh with yeh above; Persian digits.
    EXPECT_EQ(cp1256::fromUtf8("\u06CC\u0646"), "\xED\xE4");
    // The same yeh gives 0xEC at the end of a word and 0xED inside it. In the next case a vowel
    // mark follows the yeh, but a letter comes after the mark, so it still counts as inside.
    EXPECT_EQ(cp1256::fromUtf8("\u0645\u06CC"), "\xE3\xEC");
    EXPECT_EQ(cp1256::fromUtf8("\u06CC\u064E\u0646"), "\xED\xF3\xE4");
    // One character may become several bytes, here three, so the length of the result cannot be
    // taken from the number of characters.
    EXPECT_EQ(cp1256::fromUtf8("\u06C0"), "\xE5\x9D\xED");
    EXPECT_EQ(cp1256::fromUtf8("\u06F1\u06F9\u0660"), "190");
    EXPECT_EQ(cp1256::fromUtf8("\u4E2D"), "?");
    EXPECT_FALSE(cp1256::representable("\u06CC"));
    EXPECT_TRUE(cp1256::representable("\u064A\u0643"));
}

TEST(Cp1256, OnlyShortestFormsAreCharacters) {
    struct Case {
        const char* utf8;
        const char* cp1256;
    };
    // Each byte of a malformed sequence gives its own '?': the two-byte overlong "<" gives two,
    // the four-byte "/" four. The character it would spell must not appear.
    const Case cases[] = {
        {"\xC0\xBC", "??"},             // overlong "<"
        {"\xE0\x80\xAF", "???"},        // overlong "/"
        {"\xF0\x80\x80\xAF", "????"},   // overlong "/", four bytes
        {"\xE0\x81\x9F\xE0\x80\xA0", "??????"},
        {"\xED\xA0\x80", "???"},        // a surrogate half
        {"\xF4\x90\x80\x80", "????"},   // past U+10FFFF
        {"a\xC2\xA0" "b", "a\xA0" "b"}, // shortest forms stay characters
        {"\xD9\x84", "\xE1"},
        {"\x3C\x2F", "</"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cp1256::fromUtf8(c.utf8), c.cp1256) << c.utf8;
}
