/*
 * Runs readFontText over a table of well-formed texts, then over texts that lack a comma.
 */
#include "reader/helpers/font_text.h"

#include <gtest/gtest.h>

using namespace tavorin;

TEST(FontText, NameSizeHeadingAndStyle) {
    struct Case {
        const char* text;
        const char* name;
        const char* size;
        const char* heading;
        bool bold, italic;
    };
    // The heading column is the size cut to a whole number, plus 2: 10.7 becomes 10 and gives 12,
    // an empty size counts as 0 and gives 2.
    const Case cases[] = {
        {"B Lotus,14,N", "B Lotus", "14", "16", false, false}, // the B of the name is no style letter
        {"B Lotus,18,N", "B Lotus", "18", "20", false, false},
        {"Tahoma,12,B", "Tahoma", "12", "14", true, false},
        {"Tahoma,12,bi", "Tahoma", "12", "14", true, true},
        {"Tahoma,12,I", "Tahoma", "12", "14", false, true},
        {"Nazanin, 16 ,N", "Nazanin", " 16 ", "18", false, false}, // size kept as written
        {"X,10.7,N", "X", "10.7", "12", false, false},
        {"X,,N", "X", "", "2", false, false},
        {"X,12,N,B", "X", "12", "14", true, false}, // everything from the second comma on counts
    };
    for (const Case& c : cases) {
        const auto f = readFontText(c.text);
        // Ends the test on an empty result, since the lines below dereference f; the streamed text
        // names the failing row.
        ASSERT_TRUE(f) << c.text;
        EXPECT_EQ(f->name, c.name) << c.text;
        EXPECT_EQ(f->size, c.size) << c.text;
        EXPECT_EQ(f->headingSize, c.heading) << c.text;
        EXPECT_EQ(f->bold, c.bold) << c.text;
        EXPECT_EQ(f->italic, c.italic) << c.text;
    }
}

// The last text has one comma, so it passes the first search and fails at the second.
TEST(FontText, FewerThanTwoCommasIsMalformed) {
    EXPECT_FALSE(readFontText(""));
    EXPECT_FALSE(readFontText("Tahoma"));
    EXPECT_FALSE(readFontText("Tahoma,12"));
}
