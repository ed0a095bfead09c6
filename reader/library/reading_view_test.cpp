/*
 * Checks the reading view's functions against real files in scratch folders and against exact
 * expected strings. The file tests read back what was written and look at what is left in the
 * folder, so a stray or surviving file fails them too. Folders with Persian names check that paths
 * survive the way into an address or a reader's text and back.
 */
#include "reader/helpers/cp1256.h"
#include "reader/helpers/path_text.h"
#include "reader/library/reading_view.h"
#include "reader/library/test_support.h"
#include "reader/platform/files.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

using namespace tavorin;
namespace fs = std::filesystem;

namespace {

TEST(ReadingView, HeaderLinksTheStyleSheetByItsFileAddress) {
    // A folder named in Persian, with a blank: the address holds its UTF-8 percent-encoded.
    test::ScratchDir scratch;
    const fs::path dir = scratch.path() / std::u8string(u8"کتاب خانه");
    fs::create_directories(dir / "HTML");
    // The file is created as HTML/Main.css while the header asks for html\main.css, so the lookup
    // has to ignore letter case and accept the backslash.
    writeWholeFile(dir / "HTML" / "Main.css", "");
    const std::string h = htmlHeader(PathResolver(dir));
#ifdef _WIN32
    // file:///C:/...; the name as written, which Windows finds in any letter case
    const std::string css = "file:///" + scratch.path().generic_string() +
                            "/%DA%A9%D8%AA%D8%A7%D8%A8%20%D8%AE%D8%A7%D9%86%D9%87/html/main.css";
#else
    // Here the address carries the spelling found on disk, since a link in the wrong case would
    // miss the file.
    const std::string css = "file://" + scratch.path().string() +
                            "/%DA%A9%D8%AA%D8%A7%D8%A8%20%D8%AE%D8%A7%D9%86%D9%87/HTML/Main.css";
#endif
    EXPECT_EQ(h, "<html dir=rtl>\r\n<head>\r\n<meta http-equiv=Content-Type content=\"text/html; "
                 "charset=windows-1256\">\r\n<LINK REL=\"StyleSheet\" HREF=\"" +
                     css +
                     "\" type=\"text/css\">\r\n</head>\r\n<body onContextMenu=\"return false\" "
                     "id=\"maintext\">\r\n");
    EXPECT_EQ(pageText("H", "B"), "HB\r</body></html>");
}

// A link named main.html must itself be replaced: writing through it would overwrite the file it
// points to, which has to keep its text.
TEST(ReadingView, StartPageReplacesAnEarlierFileOrLink) {
    test::ScratchDir dir;
    const fs::path target = dir.path() / "elsewhere";
    writeWholeFile(target, "keep");
    if (!test::makeSymlink(target, dir.path() / "main.html"))
        GTEST_SKIP() << "no symbolic links on this system";
    const fs::path p = writeStartPage("HEAD", dir.path());
    EXPECT_EQ(p, dir.path() / "main.html");
    EXPECT_FALSE(fs::is_symlink(p));
    EXPECT_EQ(readWholeFile(p), "HEAD\r</body></html>");
    EXPECT_EQ(readWholeFile(target), "keep");
    writeStartPage("NEW", dir.path());
    EXPECT_EQ(readWholeFile(p), "NEW\r</body></html>");
    // Only the link's target and main.html remain, so replacing the page twice left no helper file
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(ReadingView, TempPageIsWrittenUnderAFreshNameAndTheOldOneErased) {
    test::ScratchDir scratch;
    // A temporary folder named in Persian, with a yeh that code page 1256 does not hold: the names
    // are the reader's texts and still name the files.
    const fs::path persian = scratch.path() / std::u8string(u8"موقت فارسی");
    fs::create_directories(persian);
    for (const fs::path& dir : {scratch.path(), persian}) {
        std::string name = drawPageName(dir);
        // The first digit is never 0, so the number always has its full ten digits.
        EXPECT_TRUE(std::regex_match(name, std::regex(".*[/\\\\][1-9][0-9]{9}\\.htm")));
        EXPECT_EQ(textPath(name).parent_path(), dir);
        // The folder part must equal pathText's form exactly, also where a letter has no code in
        // page 1256.
        EXPECT_EQ(name.substr(0, name.rfind(kPathSeparator)), pathText(dir));
        EXPECT_FALSE(fs::exists(textPath(name))); // drawing a name writes nothing

        writeTempPage(name, "one", dir);
        const std::string first = name;
        EXPECT_EQ(readWholeFile(textPath(first)), "one");
        writeTempPage(name, "two", dir);
        EXPECT_NE(name, first);
        EXPECT_FALSE(fs::exists(textPath(first)));
        EXPECT_EQ(readWholeFile(textPath(name)), "two");
        eraseFile(textPath(name));
        EXPECT_FALSE(fs::exists(textPath(name)));
        eraseFile(textPath(name)); // already gone
        // An empty path must be accepted without an exception, like the missing file above.
        eraseFile("");
    }
}

TEST(ReadingView, ZoomValues) {
    std::string z = "100";
    for (int i = 0; i < 3; ++i)
        z = zoomValue(z, Zoom::Out);
    EXPECT_EQ(z, "130");
    z = zoomValue(z, Zoom::Normal);
    EXPECT_EQ(z, "100");
    // Zoom::In lowers the value: 100 to 90, then 80.
    z = zoomValue(zoomValue(z, Zoom::In), Zoom::In);
    EXPECT_EQ(z, "80");
    // 30 less 10 is 20, which is raised to the lower limit of 25.
    EXPECT_EQ(zoomValue("30", Zoom::In), "25");
    EXPECT_EQ(zoomValue("25", Zoom::In), "25");
    // 495 and 10 make 505, cut to the upper limit of 500.
    EXPECT_EQ(zoomValue("495", Zoom::Out), "500");
    EXPECT_EQ(zoomValue("500", Zoom::Out), "500");
    // 0 and 10 make 10, still under the limit, hence 25.
    EXPECT_EQ(zoomValue("", Zoom::Out), "25"); // empty text reads 0
}

TEST(ReadingView, FindTermIsFoldedAndTrimmed) {
    // keheh -> kaf, alef maksura -> yeh, RLM and ZWNJ -> blank, then trimmed
    EXPECT_EQ(findTerm("\xFE\x98\xEC\x9D \x9D"), "\xDF\xED");
    // A term of blanks alone comes out empty.
    EXPECT_EQ(findTerm("   "), "");
}

TEST(ReadingView, TreeFontFromTheFirstSlot) {
    const auto f = treeFont({"B Nazanin,14,B"});
    ASSERT_TRUE(f);
    EXPECT_EQ(f->name, "B Nazanin");
    EXPECT_EQ(f->size, 14);
    // A one-digit size takes the following comma into its two characters; the number must still
    // read as 8.
    EXPECT_EQ(treeFont({"Tahoma,8,N"})->size, 8);
    EXPECT_FALSE(treeFont({}));
    EXPECT_FALSE(treeFont({""}));
}

} // namespace
