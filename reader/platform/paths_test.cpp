#include "reader/platform/paths.h"
#include "reader/platform/test_support.h"

#include "reader/platform/error.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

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
    for (const fs::path& t : {tempDirectory(), systemTempDirectory()}) {
        EXPECT_TRUE(fs::is_directory(t));
        const std::string s = t.string();
        ASSERT_FALSE(s.empty());
        EXPECT_TRUE(s == "/" || s.back() != '/');
    }
    // The reader's own folder inside the shared one (or the runtime folder), closed to others.
    struct stat st {};
    ASSERT_EQ(::lstat(tempDirectory().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 077, 0u);
}

// What a second user (or anyone) left under the reader's folder name in the shared temporary folder
// never becomes the reader's folder: the reader takes a fresh one of its own and works on.
TEST(TempDirectory, AFolderNameTakenByOthersIsNeverUsed) {
    const std::string name = "tavorin-" + std::to_string(::geteuid());
    auto own = [](const fs::path& p) {
        struct stat st {};
        return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
               (st.st_mode & 077) == 0;
    };
    struct Case {
        const char* what;
        std::function<void(const fs::path& planted, const fs::path& elsewhere)> plant;
        bool rootOnly = false;
    };
    const Case cases[] = {
        {"nothing there", [](const fs::path&, const fs::path&) {}},
        {"a file", [](const fs::path& p, const fs::path&) { std::ofstream(p) << "x"; }},
        {"a link to a folder of ours",
         [](const fs::path& p, const fs::path& e) { fs::create_symlink(e, p); }},
        {"a folder open to all",
         [](const fs::path& p, const fs::path&) {
             fs::create_directory(p);
             fs::permissions(p, fs::perms::all);
         }},
        {"another user's folder",
         [](const fs::path& p, const fs::path&) {
             fs::create_directory(p);
             fs::permissions(p, fs::perms::owner_all);
             ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        if (c.rootOnly && ::geteuid() != 0) continue;
        test::ScratchDir shared;
        const fs::path planted = shared.path() / name;
        const fs::path elsewhere = shared.path() / "elsewhere";
        fs::create_directory(elsewhere);
        fs::permissions(elsewhere, fs::perms::owner_all);
        c.plant(planted, elsewhere);
        const auto chosen = ownTempFolder(shared.path(), {});
        ASSERT_TRUE(chosen) << c.what;
        EXPECT_TRUE(own(*chosen)) << c.what;
        EXPECT_EQ(chosen->parent_path(), shared.path()) << c.what;
        if (std::string(c.what) == "nothing there") {
            EXPECT_EQ(*chosen, planted);
        } else {
            EXPECT_NE(*chosen, planted) << c.what;
        }
        // The same folder again while it is there.
        if (*chosen == planted) {
            EXPECT_EQ(ownTempFolder(shared.path(), {}), chosen);
        }
    }

    // A runtime folder of the user's own holds the reader's folder; one that is a link does not.
    test::ScratchDir shared, runtime;
    fs::permissions(runtime.path(), fs::perms::owner_all);
    EXPECT_EQ(ownTempFolder(shared.path(), runtime.path()), runtime.path() / "tavorin");
    const fs::path linked = shared.path() / "runtime-link";
    fs::create_symlink(runtime.path(), linked);
    EXPECT_EQ(ownTempFolder(shared.path(), linked), shared.path() / name);
}

#else

// Windows finds names in any letter case itself: paths are taken as written, built from their text
// without the standard library's narrow conversion (which reads the bytes one by one there).
TEST(PathsOnWindows, TextInUtf8OrTheAnsiCodePageAndSharesKept) {
    const std::string utf8 = "C:\\\xDA\xA9\xD8\xAA\xD8\xA7\xD8\xA8"; // C:\کتاب
    const std::wstring wide = L"C:\\\x06A9\x062A\x0627\x0628";
    EXPECT_EQ(pathFromText(utf8).native(), wide);
    EXPECT_EQ(pathFromText(utf8).string(), utf8);
    EXPECT_EQ(utf8OfSystemText(utf8), utf8);
    if (GetACP() == 1256) { // as under the tests
        EXPECT_EQ(pathFromText("C:\\\x98\xCA\xC7\xC8").native(), wide);
        EXPECT_EQ(utf8OfSystemText("C:\\\x98\xCA\xC7\xC8"), utf8);
    }
    EXPECT_EQ(PathResolver(pathFromText(utf8)).resolve("HTML\\Main.css").native(),
              wide + L"\\HTML\\Main.css");
    // A share stays one, where the standard library would put it on the current drive.
    const PathResolver share("\\\\server\\share\\Lib\\");
    EXPECT_EQ(share.baseDirText(), "\\\\server\\share\\Lib");
    EXPECT_EQ(share.resolve("data\\LibList").native(), L"\\\\server\\share\\Lib\\data\\LibList");
}
#endif
