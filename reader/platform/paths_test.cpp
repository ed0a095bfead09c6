#include "reader/platform/paths.h"
#include "reader/platform/test_support.h"

#include "reader/platform/error.h"

#include <gtest/gtest.h>

using namespace tavorin;
using tavorin::test::ScratchDir;
namespace fs = std::filesystem;

#ifndef _WIN32

class Paths : public ::testing::Test {
protected:
    ScratchDir dir;
    PathResolver paths{dir.path()};
};

TEST_F(Paths, MatchesExistingComponentsWithoutRegardToCase) {
    dir.write("font/Printer.cfg", "x");
    dir.write("Data/LibList.DBF", "x");
    EXPECT_EQ(paths.resolve("FONT\\PRINTER.CFG"), dir.path() / "font/Printer.cfg");
    EXPECT_EQ(paths.resolve("data/liblist.dbf"), dir.path() / "Data/LibList.DBF");
    EXPECT_EQ(paths.resolve("data\\\\LibList.dbf"), dir.path() / "Data/LibList.DBF");
}

TEST_F(Paths, MissingComponentsKeepTheGivenSpelling) {
    dir.write("font/x", "x");
    EXPECT_EQ(paths.resolve("FONT\\ERROR.MSG"), dir.path() / "font/ERROR.MSG");
    EXPECT_EQ(paths.resolve("HTML\\Sub\\main.css"), dir.path() / "HTML/Sub/main.css");
}

TEST_F(Paths, ExactSpellingWinsOverOtherCases) {
    dir.write("Help/a", "x");
    dir.write("help/a", "x");
    dir.write("HELP/a", "x");
    EXPECT_EQ(paths.resolve("help"), dir.path() / "help");
    EXPECT_EQ(paths.resolve("hElP"), dir.path() / "HELP"); // first in byte order
}

TEST_F(Paths, AbsolutePathsAreResolvedFromTheRoot) {
    dir.write("Books/One.txt", "x");
    const std::string given = dir.path().string() + "\\BOOKS\\one.TXT";
    EXPECT_EQ(paths.resolve(given), dir.path() / "Books/One.txt");
}

TEST_F(Paths, CreateDirectoriesUsesTheGivenSpellingAndReusesExisting) {
    dir.write("Font/x", "x");
    EXPECT_EQ(paths.createDirectories("FONT\\Sub"), dir.path() / "Font/Sub");
    EXPECT_TRUE(fs::is_directory(dir.path() / "Font/Sub"));
    EXPECT_EQ(paths.createDirectories("html"), dir.path() / "html");
    EXPECT_TRUE(fs::is_directory(dir.path() / "html"));
    dir.write("plain", "x");
    EXPECT_THROW(paths.createDirectories("PLAIN\\below"), ReaderError);
}

TEST_F(Paths, FindLooksInTheBaseFirstThenAlongTheSearchPath) {
    paths.setSearchPath({"images", "effect", "fish", "data"});
    dir.write("Data/Pic.bmp", "x");
    dir.write("IMAGES/pic.BMP", "x");
    EXPECT_EQ(paths.find("pic.bmp"), dir.path() / "IMAGES/pic.BMP");
    dir.write("PIC.bmp", "x");
    EXPECT_EQ(paths.find("pic.bmp"), dir.path() / "PIC.bmp");
    EXPECT_EQ(paths.find("missing.bmp"), std::nullopt);
    // A folder is not a file, and a name with a folder is not searched for along the path.
    dir.write("effect/click.wav/inside", "x");
    EXPECT_EQ(paths.find("click.wav"), std::nullopt);
    EXPECT_EQ(paths.find("x\\pic.bmp"), std::nullopt);
    EXPECT_EQ(paths.find("data\\pic.bmp"), dir.path() / "Data/Pic.bmp");
}

TEST_F(Paths, BaseDirTextHasNoTrailingSeparator) {
    PathResolver withSlash(dir.path().string() + "/");
    EXPECT_EQ(withSlash.baseDirText(), dir.path().string());
    EXPECT_EQ(paths.baseDirText(), dir.path().string());
    EXPECT_TRUE(fs::path(paths.baseDirText()).is_absolute());
}

TEST(TempDirectory, ExistsAndHasNoTrailingSeparator) {
    const fs::path t = tempDirectory();
    EXPECT_TRUE(fs::is_directory(t));
    const std::string s = t.string();
    ASSERT_FALSE(s.empty());
    EXPECT_TRUE(s == "/" || s.back() != '/');
}

#endif
