/*
 * Checks the exact text that passages and source lines add to the notes buffer.
 */
#include "reader/helpers/cp1256.h"
#include "reader/library/page_tools_core.h"

#include <gtest/gtest.h>

using namespace tavorin;

// The first passage is split after each hex escape because b and c are hex digits and would be
// read as part of it.
TEST(PageTools, PassagesAppendWithTheirOwnSeparator) {
    const std::string sep = "\r---------------------------\r";
    // Right-to-left marks and zero-width non-joiners become blanks.
    std::string notes = appendPassage("", "a\xFE"
                                          "b\x9D"
                                          "c");
    EXPECT_EQ(notes, "a b c" + sep);
    notes = appendPassage(notes, "second");
    EXPECT_EQ(notes, "a b c" + sep + "second" + sep);
    EXPECT_EQ(kPassageSeparator.size(), 27u);
}

TEST(PageTools, SourceLineFollowsThePassageOnlyWhenGiven) {
    const std::string sep = "\r---------------------------\r";
    const std::string source = passageSource(" Book ", "Chapter ");
    EXPECT_EQ(source, cp1256::fromUtf8("منبع: Book، Chapter"));
    EXPECT_EQ(passageSource("Book", " "), cp1256::fromUtf8("منبع: Book")); // a book's header page
    // Nothing is put before a passage, so "x" runs straight into it; an empty source adds no line.
    EXPECT_EQ(appendPassage("x", "passage", source), "xpassage\r" + source + sep);
    EXPECT_EQ(appendPassage("x", "passage", ""), "xpassage" + sep);
}
