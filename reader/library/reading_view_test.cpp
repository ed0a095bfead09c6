#include "reader/helpers/cp1256.h"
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

TEST(ReadingView, HeaderLinksTheStyleSheetByFullPath) {
    test::TempDir dir;
    fs::create_directories(dir.path() / "HTML");
    writeWholeFile(dir.path() / "HTML" / "Main.css", "");
    const std::string h = htmlHeader(PathResolver(dir.path()));
    const std::string css = (dir.path() / "HTML" / "Main.css").string();
    EXPECT_EQ(h, "<html dir=rtl>\r\n<head>\r\n<meta http-equiv=Content-Type content=\"text/html; "
                 "charset=windows-1256\">\r\n<LINK REL=\"StyleSheet\" HREF=\"" +
                     css +
                     "\" type=\"text/css\">\r\n</head>\r\n<body onContextMenu=\"return false\" "
                     "id=\"maintext\">\r\n");
    EXPECT_EQ(pageText("H", "B"), "HB\r</body></html>");
}

TEST(ReadingView, StartPageReplacesAnEarlierFileOrLink) {
    test::TempDir dir;
    const fs::path target = dir.path() / "elsewhere";
    writeWholeFile(target, "keep");
    fs::create_symlink(target, dir.path() / "main.html");
    const fs::path p = writeStartPage("HEAD", dir.path());
    EXPECT_EQ(p, dir.path() / "main.html");
    EXPECT_FALSE(fs::is_symlink(p));
    EXPECT_EQ(readWholeFile(p), "HEAD\r</body></html>");
    EXPECT_EQ(readWholeFile(target), "keep");
    writeStartPage("NEW", dir.path());
    EXPECT_EQ(readWholeFile(p), "NEW\r</body></html>");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(ReadingView, TempPageIsWrittenUnderAFreshNameAndTheOldOneErased) {
    test::TempDir dir;
    std::string name = drawPageName(dir.path());
    EXPECT_TRUE(std::regex_match(name, std::regex(".*/[1-9][0-9]{9}\\.htm")));
    EXPECT_EQ(fs::path(name).parent_path(), dir.path());
    EXPECT_FALSE(fs::exists(name)); // drawing a name writes nothing

    writeTempPage(name, "one", dir.path());
    const std::string first = name;
    EXPECT_EQ(readWholeFile(first), "one");
    writeTempPage(name, "two", dir.path());
    EXPECT_NE(name, first);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(readWholeFile(name), "two");
    erasePageFile(name);
    EXPECT_FALSE(fs::exists(name));
    erasePageFile(name); // already gone
    erasePageFile("");
}

TEST(ReadingView, ZoomValues) {
    std::string z = "100";
    for (int i = 0; i < 3; ++i)
        z = zoomValue(z, Zoom::Out);
    EXPECT_EQ(z, "130");
    z = zoomValue(z, Zoom::Normal);
    EXPECT_EQ(z, "100");
    z = zoomValue(zoomValue(z, Zoom::In), Zoom::In);
    EXPECT_EQ(z, "80");
    EXPECT_EQ(zoomValue("30", Zoom::In), "25");
    EXPECT_EQ(zoomValue("25", Zoom::In), "25");
    EXPECT_EQ(zoomValue("495", Zoom::Out), "500");
    EXPECT_EQ(zoomValue("500", Zoom::Out), "500");
    EXPECT_EQ(zoomValue("", Zoom::Out), "25"); // empty text reads 0
}

TEST(ReadingView, FindTermIsFoldedAndTrimmed) {
    // keheh -> kaf, alef maksura -> yeh, RLM and ZWNJ -> blank, then trimmed
    EXPECT_EQ(findTerm("\xFE\x98\xEC\x9D \x9D"), "\xDF\xED");
    EXPECT_EQ(findTerm("   "), "");
}

TEST(ReadingView, TreeFontFromTheFirstSlot) {
    const auto f = treeFont({"B Nazanin,14,B"});
    ASSERT_TRUE(f);
    EXPECT_EQ(f->name, "B Nazanin");
    EXPECT_EQ(f->size, 14);
    EXPECT_EQ(treeFont({"Tahoma,8,N"})->size, 8);
    EXPECT_FALSE(treeFont({}));
    EXPECT_FALSE(treeFont({""}));
}

TEST(HelpPages, AddressAndCleanUp) {
    test::TempDir tmp;
    SharedState s;
    EXPECT_EQ(helpAddress(s, "D:\\Lib"), "D:/Lib/help/index.htm");
    EXPECT_EQ(s.help_n, "D:\\Lib\\help\\index.htm");
    s.help_n.clear();
    EXPECT_EQ(helpAddress(s, "D:\\"), "D:/help/index.htm");

    struct Case {
        bool backForward;
        bool inTemp;
        bool erased;
    };
    for (const Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        test::TempDir other;
        const fs::path file = (c.inTemp ? tmp.path() : other.path()) / "1234567890.htm";
        writeWholeFile(file, "x");
        s.help_n = file.string();
        s.BackForwardHelp = c.backForward ? "<body></body>" : "";
        helpClose(s, tmp.path());
        EXPECT_EQ(!fs::exists(file), c.erased);
        EXPECT_TRUE(s.help_n.empty());
        EXPECT_TRUE(s.BackForwardHelp.empty());
    }
    // An address, not a path of the temporary folder, is never erased.
    s.help_n = "file://" + tmp.path().string() + "/x.htm#top";
    s.BackForwardHelp = "x";
    helpClose(s, tmp.path());
    EXPECT_TRUE(s.help_n.empty());
}

} // namespace

TEST(FontStandIns, FirstInstalledFontOfTheKindStandsForMissingFamilies) {
    auto of = [](std::set<std::string> installed) {
        std::map<std::string, std::string> out;
        for (const FontStandIn& s :
             fontStandIns([&](const std::string& f) { return installed.count(f) > 0; }))
            out[s.family] = s.standIn;
        return out;
    };
    // Nothing to stand in: no entries.
    EXPECT_TRUE(of({}).empty());
    const auto plain = of({"Nazli", "Amiri", "DejaVu Sans"});
    EXPECT_EQ(plain.at("B Lotus"), "Nazli");
    EXPECT_EQ(plain.at("B Nazanin"), "Nazli");
    EXPECT_EQ(plain.at("Tahoma"), "DejaVu Sans");
    // An installed family is never replaced; a later stand-in serves when the first is missing.
    const auto own = of({"B Lotus", "Amiri", "Vazirmatn"});
    EXPECT_EQ(own.count("B Lotus"), 0u);
    EXPECT_EQ(own.at("B Zar"), "Amiri");
    EXPECT_EQ(own.at("Tahoma"), "Vazirmatn");
}

TEST(FontStandIns, ConfigIncludesTheSystemFileAndBindsStrongly) {
    const std::string t = fontConfigText("/etc/a&b/fonts.conf", {{"B Lotus", "Nazli"}});
    EXPECT_NE(t.find("<include ignore_missing=\"yes\">/etc/a&amp;b/fonts.conf</include>"), std::string::npos);
    EXPECT_NE(t.find("<test name=\"family\"><string>B Lotus</string></test><edit name=\"family\" "
                     "mode=\"prepend\" binding=\"strong\"><string>Nazli</string></edit>"),
              std::string::npos);
    EXPECT_LT(t.find("<include"), t.find("<match"));
    EXPECT_EQ(fontConfigText("", {}).find("<include"), std::string::npos);
}
