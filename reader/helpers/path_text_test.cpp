#include "reader/helpers/path_text.h"

#include "reader/helpers/cp1256.h"
#include "reader/platform/paths.h"
#include "reader/platform/test_support.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

using namespace tavorin;
namespace fs = std::filesystem;

namespace {

fs::path u8(const char* utf8) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8)));
}

// A folder named in Persian with a blank and a Persian yeh, which code page 1256 does not hold.
struct PersianFolder : ::testing::Test {
    test::ScratchDir scratch;
    fs::path base = scratch.path() / u8("کتابخانه فارسی");
    void SetUp() override { scratch.write((u8("کتابخانه فارسی") / "Help" / "index.htm").string(), "x"); }
};

TEST_F(PersianFolder, TheTextReadsInCp1256AndStillNamesTheFile) {
    const fs::path page = base / "Help" / "index.htm";
    const std::string text = pathText(page);
    // The blank stays, the yeh takes its best-fit byte, nothing is left in UTF-8.
    const std::string sep(1, kPathSeparator);
    EXPECT_EQ(text, scratch.path().string() + sep + cp1256::fromUtf8("کتابخانه فارسی") + sep + "Help" + sep +
                        "index.htm");
    EXPECT_EQ(textPath(text), page);
    // As the reader writes it: backslashes and another letter case.
    const std::string written = pathText(base) + "\\HELP\\Index.HTM";
#ifdef _WIN32
    EXPECT_TRUE(fs::equivalent(textPath(written), page)); // as written: Windows finds it so
#else
    EXPECT_EQ(textPath(written), page);
#endif
    // What does not exist yet keeps the decoded spelling below what does.
    EXPECT_EQ(textPath(pathText(base) + "\\html\\" + cp1256::fromUtf8("صفحه.htm")),
              base / "html" / u8("صفحه.htm"));
}

TEST_F(PersianFolder, TheExactlySpelledEntryWinsOverOneThatReadsTheSame) {
    // The yeh at the end of a word reads as alef maksura in the code page: a folder spelled so wins.
    fs::create_directories(scratch.path() / u8("فارسى"));
    fs::create_directories(scratch.path() / u8("فارسی"));
    const std::string text = pathText(scratch.path() / u8("فارسی"));
    EXPECT_EQ(text, pathText(scratch.path() / u8("فارسى")));
    EXPECT_EQ(textPath(text), scratch.path() / u8("فارسى"));
    EXPECT_EQ(textPath(pathText(base)), base);
}

TEST(FileUrl, PercentEncodedUtf8WhateverThePage) {
#ifdef _WIN32
    // A drive keeps its colon after a third slash; a share is the address's host.
    EXPECT_EQ(fileUrl(u8("D:\\srv\\کتاب خانه\\a#b%c.css")),
              "file:///D:/srv/%DA%A9%D8%AA%D8%A7%D8%A8%20%D8%AE%D8%A7%D9%86%D9%87/a%23b%25c.css");
    EXPECT_EQ(fileUrl("D:\\Lib\\html\\main.css"), "file:///D:/Lib/html/main.css");
    EXPECT_EQ(fileUrl("\\\\server\\share\\Lib\\a:b.htm"), "file://server/share/Lib/a%3Ab.htm");
#else
    EXPECT_EQ(fileUrl(u8("/srv/کتاب خانه/a#b%\"c.css")),
              "file:///srv/%DA%A9%D8%AA%D8%A7%D8%A8%20%D8%AE%D8%A7%D9%86%D9%87/a%23b%25%22c.css");
    EXPECT_EQ(fileUrl("/srv/Lib/html/main.css"), "file:///srv/Lib/html/main.css");
#endif
    EXPECT_EQ(fileUrl("relative.htm"), fileUrl(fs::current_path() / "relative.htm"));
    // A reader text as part of an address: a book code with its trailing blanks.
    EXPECT_EQ(urlPart("B12  "), "B12%20%20");
    EXPECT_EQ(urlPart(cp1256::fromUtf8("ک")), "%DA%A9");
}

TEST(SystemText, MessagesOfTheSystemBecomeReaderText) {
    EXPECT_EQ(readerTextOfSystemText("cannot open /srv/کتاب: No such file"),
              "cannot open /srv/" + cp1256::fromUtf8("کتاب") + ": No such file");
#ifdef _WIN32
    // A message in the ANSI code page (1256 under the tests) is read in it.
    if (GetACP() == 1256) {
        EXPECT_EQ(readerTextOfSystemText(cp1256::fromUtf8("فايل پيدا نشد")),
                  cp1256::fromUtf8("فايل پيدا نشد"));
    }
#endif
}

} // namespace
