/*
 * Checks the colour texts for whole, fractional, textual and huge numbers, mostly at the values
 * where one colour part overflows into the next.
 */
#include "reader/helpers/code_color.h"

#include <gtest/gtest.h>

using namespace tavorin;

TEST(CodeColor, NumbersAndTexts) {
    EXPECT_EQ(code_color(0), "RGB(0,0,0)");
    EXPECT_EQ(code_color("0"), "RGB(0,0,0)");
    EXPECT_EQ(code_color(64), "RGB(64,0,0)");
    EXPECT_EQ(code_color(255), "RGB(255,0,0)");
    EXPECT_EQ(code_color(256), "RGB(0,1,0)");
    EXPECT_EQ(code_color(65535), "RGB(255,255,0)");
    EXPECT_EQ(code_color(65536), "RGB(0,0,1)");
    EXPECT_EQ(code_color(12702173), "RGB(221,209,193)");
    EXPECT_EQ(code_color("12702173"), "RGB(221,209,193)");
    EXPECT_EQ(code_color(16777215), "RGB(255,255,255)");
    EXPECT_EQ(code_color(16777216), "RGB(0,0,256)");
    EXPECT_EQ(code_color("no digits"), "RGB(0,0,0)");
    EXPECT_EQ(code_color(""), "RGB(0,0,0)");
    // Blanks and trailing letters are dropped, and 8404992 is 128 * 65536 + 64 * 256.
    EXPECT_EQ(code_color("  8404992xyz"), "RGB(0,64,128)");
    // The fraction is cut, not rounded: 300 is 1 * 256 + 44.
    EXPECT_EQ(code_color("300.9"), "RGB(44,1,0)");
    EXPECT_EQ(code_color(64.7), "RGB(64,0,0)");
}

// Only the prefix is compared, because the point is that the conversion finishes with a colour
// text.
TEST(CodeColor, HugeNumbersStayDefined) {
    EXPECT_EQ(code_color(1e300).substr(0, 4), "RGB(");
    EXPECT_EQ(code_color("1e400").substr(0, 4), "RGB(");
}
