#include "reader/helpers/reading_look_core.h"

#include "reader/platform/test_support.h"
#include "reader/platform/user_state.h"

#include <gtest/gtest.h>

using namespace tavorin;

namespace tavorin::test {

TEST(ReadingLook, TheStateFileReadsBackEveryLook) {
    for (Theme t : {Theme::Day, Theme::Sepia, Theme::Night})
        for (LineSpacing s : {LineSpacing::Compact, LineSpacing::Comfortable, LineSpacing::Loose})
            for (TextWidth w : {TextWidth::Full, TextWidth::Measure}) {
                const ReadingLook look{t, s, w};
                EXPECT_EQ(parseLookFile(lookFileText(look)), look);
            }
}

TEST(ReadingLook, StateFilesOfOtherKindsAndLaterReaders) {
    const struct {
        const char* text;
        std::optional<ReadingLook> look;
    } cases[] = {
        // A later reader's keys are passed over; what is not said keeps the earlier user's value.
        {"theme=night\r\nfont-boost=2\r\n", ReadingLook{Theme::Night, LineSpacing::Compact, TextWidth::Full}},
        {"width=measure", ReadingLook{Theme::Day, LineSpacing::Compact, TextWidth::Measure}},
        {"theme=purple\n", std::nullopt},
        {"", std::nullopt},
        {"\x89PNG\r\n\x1a\n", std::nullopt},
        {"colour=blue\n", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseLookFile(c.text), c.look) << c.text;
}

// Without a state file a user of the reader from before its looks keeps today's page and a new user
// gets the comfortable lines; either way the choice is written at once, so the next start keeps it.
TEST(ReadingLook, TheFirstStartDecidesOnceForEarlierAndNewUsers) {
    for (bool earlier : {true, false}) {
        ScratchDir dir;
        const ReadingLook expected = earlier ? kEarlierUserLook : kNewUserLook;
        EXPECT_EQ(loadReadingLook(dir.path(), earlier), expected);
        EXPECT_EQ(loadReadingLook(dir.path(), !earlier), expected);
    }
    EXPECT_TRUE(lookStyle(kEarlierUserLook).empty());
    EXPECT_FALSE(lookStyle(kNewUserLook).empty());
}

TEST(ReadingLook, AChoiceSurvivesAndADamagedFileIsSetAside) {
    ScratchDir dir;
    const ReadingLook night{Theme::Night, LineSpacing::Loose, TextWidth::Measure};
    ASSERT_TRUE(saveReadingLook(dir.path(), night));
    EXPECT_EQ(loadReadingLook(dir.path(), true), night);

    dir.write(std::string(kLookFile), "theme=plaid\n");
    EXPECT_EQ(loadReadingLook(dir.path(), false), kNewUserLook);
    EXPECT_EQ(readBytes(dir.path() / (std::string(kLookFile) + ".damaged")), "theme=plaid\n");
    EXPECT_EQ(parseLookFile(readBytes(dir.path() / std::string(kLookFile))), kNewUserLook);
}

TEST(ReadingLook, ContrastByTheWcagFormula) {
    EXPECT_DOUBLE_EQ(contrastRatio(0x000000, 0xFFFFFF), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio(0xFFFFFF, 0x000000), 21.0);
    EXPECT_NEAR(contrastRatio(0x777777, 0xFFFFFF), 4.48, 0.01);
    EXPECT_NEAR(contrastRatio(0xFF0000, 0xFFFFFF), 4.0, 0.01);
    EXPECT_DOUBLE_EQ(contrastRatio(0x123456, 0x123456), 1.0);
}

} // namespace tavorin::test
