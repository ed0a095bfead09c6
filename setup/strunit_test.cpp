/*
 * Checks the position-based text routines and the folder chooser's calculations, mostly as plain
 * input and output pairs. The chooser tests build on the text routines, so a fault there can show
 * up in both groups. Just the test of the opening folder needs real directories, which it creates
 * in a scratch home.
 */
#include "setup/form4_core.h"
#include "setup/strunit.h"

#include "setup/test_disc.h"

#include <gtest/gtest.h>

namespace tavorin::test {
namespace {

using namespace tavorin::setup;

TEST(Strunit, CutsAndSplicesByPosition) {
    EXPECT_EQ(LeftPart("abc", 2), "ab");
    EXPECT_EQ(LeftPart("abc", 5), "abc");
    EXPECT_EQ(LeftPart("abc", 0), "");
    EXPECT_EQ(LeftPart("", 2), "");
    EXPECT_EQ(RightPart("abc", 1), "c");
    EXPECT_EQ(RightPart("abc", 3), "abc");
    EXPECT_EQ(RightPart("abc", 4), "abc");
    EXPECT_EQ(RightPart("", 1), "");
    EXPECT_EQ(MidPart("abcdef", 2, 3), "bcd");
    // Here the count equals the length minus the position, the last case cut directly; the next
    // one asks for more than is left and is taken from the right end.
    EXPECT_EQ(MidPart("abcdef", 2, 4), "bcde");
    EXPECT_EQ(MidPart("abcdef", 4, 10), "def");
    EXPECT_EQ(MidPart("abcdef", 6, 1), "f");
    EXPECT_EQ(MidPart("abcdef", 7, 1), "");
    // Position 0 gives an empty text rather than counting as the start.
    EXPECT_EQ(MidPart("abcdef", 0, 3), "");
    EXPECT_EQ(MidPart("abcdef", 2, 0), "");
    EXPECT_EQ(ReplaceAt("C:\\ABC", 4, 3, ""), "C:\\");
    EXPECT_EQ(ReplaceAt("abc", 2, 1, "XY"), "aXYc");
    EXPECT_EQ(ReplaceAt("abc", 4, 0, "d"), "abcd");
    // Nothing is deleted at a position past the end, and the insertion follows the text directly,
    // without padding.
    EXPECT_EQ(ReplaceAt("abc", 9, 2, "d"), "abcd");
    EXPECT_EQ(ReplaceAt("abc", 0, 1, "d"), "");
    EXPECT_EQ(ReplaceAt("", 1, 1, "d"), "");
    EXPECT_EQ(ReplaceAt("abcdef", 2, 10, "-"), "a-") << "a count past the end deletes to the end";
    EXPECT_EQ(ReplaceAt("abc", 1, 0, "<"), "<abc");
}

TEST(Strunit, GroupThousandsPutsACommaBeforeEachGroupOfThree) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"1", "1"},
        {"123", "123"},
        {"1234", "1,234"},
        {"12345", "12,345"},
        {"123456", "123,456"},
        {"1234567", "1,234,567"},
        {"1234567890", "1,234,567,890"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(GroupThousands(in), out) << in;
}

TEST(FolderChooser, OkPutsExactlyOneSeparatorBeforeTheInstallFolder) {
    // The separator differs between platforms, so the paths are built from it.
    const std::string s(1, installkit::kSep);
    EXPECT_EQ(chosenPath(s, "Tavorin"), s + "Tavorin");
    EXPECT_EQ(chosenPath(s + "home" + s + "Apps", "Tavorin"), s + "home" + s + "Apps" + s + "Tavorin");
    EXPECT_EQ(chosenPath(s + "home" + s + "Apps" + s, "Tavorin"), s + "home" + s + "Apps" + s + "Tavorin");
    // At 301 characters the length no longer fits in 8 bits, yet the final separator check must
    // still look at the real end.
    const std::string deep = s + std::string(300, 'x');
    EXPECT_EQ(chosenPath(deep, "Tavorin"), deep + s + "Tavorin") << "a long path is taken whole";
}

TEST(FolderChooser, OpensAtTheParentOfThePathOrTheFallback) {
    ScratchHome h;
    const std::string s(1, installkit::kSep);
    const std::string home = h.home().string();
#ifdef _WIN32
    // Past 255 characters with the install folder, within the 260 that Windows' ANSI calls take.
    const std::string deep = home + s + std::string(250 - home.size() - 1, 'd');
#else
    // Split into three names because common file systems limit a single name to 255 characters.
    const std::string deep =
        home + s + std::string(100, 'd') + s + std::string(100, 'e') + s + std::string(100, 'f');
#endif
    // The folder has to exist, or chooserStart would return the fallback and the long cut would go
    // unseen.
    std::filesystem::create_directories(deep);
    auto p = h.platform();
    // The parent keeps its final separator, since just the folder name is cut off.
    EXPECT_EQ(chooserStart(*p.files, home + s + "Tavorin", "Tavorin", "/fallback"), home + s);
    EXPECT_EQ(chooserStart(*p.files, home + s + "gone" + s + "Tavorin", "Tavorin", "/fallback"), "/fallback");
    EXPECT_EQ(chooserStart(*p.files, deep + s + "Tavorin", "Tavorin", "/fb"), deep + s)
        << "past 255 characters";
}

TEST(FolderChooser, FiguresInKilobytesWithGroupedDigits) {
    // The 1023 extra bytes of small are less than one KB and must be dropped, leaving 1234567. For
    // -1 the absolute value 1 divided by 1024 gives 0.
    FixedVolumes big(1264123456789), small(1024 * 1234567 + 1023), unreadable(-1);
    EXPECT_EQ(diskFigures(big, "/").total, "1,234,495,563");
    EXPECT_EQ(diskFigures(small, "/").free, "1,234,567");
    EXPECT_EQ(diskFigures(unreadable, "/").total, "0");
    EXPECT_EQ(diskFigures(unreadable, "/").free, "0");
}

} // namespace
} // namespace tavorin::test
