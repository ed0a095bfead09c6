/*
 * Runs the installer's system steps on real files in a scratch home and checks what they leave
 * behind. A test lays out a small disc folder, builds the platform from the scratch home, calls
 * the step under test on an Installer, then reads the result back through that platform's registry
 * and from the disk. Files placed beforehand at a destination steer the step into its other
 * branches, so they must be written before it runs.
 */
#include "setup/test_disc.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace tavorin::test {
namespace {

namespace fs = std::filesystem;
using installkit::Root;
using setup::Installer;

std::string fontValue(installkit::Platform& p, int key, const std::string& name) {
    return p.registry->read(Root::LocalMachine, setup::kFontKeys[key], name).value_or("<none>");
}

TEST(InstallFonts, PairsFollowTheListingOrderUnderBothKeys) {
    ScratchHome h;
    // Two pairs serve three non-empty fonts: c.ttf comes at k = 2, past the end of the pairs, and
    // falls back to its own name and path. empty.ttf is skipped before k advances, so it uses up
    // no pair.
    const fs::path disc =
        writeDisc(h, {{"Fonts/b.ttf", "bbbb"},
                      {"Fonts/a.ttf", "aaaa"},
                      {"Fonts/c.ttf", "cccc"},
                      {"Fonts/empty.ttf", ""},
                      {"Fonts/FONT.TXT", "a.ttf\r\nAlpha (TrueType)\r\nb.ttf\r\nBeta (TrueType)\r\n"}});
    const std::string fonts = h.env().dataHome + "/fonts/";
    // The content differs from the disc's b.ttf, so an overwrite would show below.
    h.write("home/.local/share/fonts/b.ttf", "already here");
    auto p = h.platform();
    Installer engine(p, disc.string());
    engine.InstallFonts();
    for (int key : {0, 1}) {
        EXPECT_EQ(fontValue(p, key, "Alpha (TrueType)"), "a.ttf");
        EXPECT_EQ(fontValue(p, key, "Beta (TrueType)"), "b.ttf") << "written although the file was there";
        EXPECT_EQ(fontValue(p, key, "c.ttf"), fonts + "c.ttf") << "a font without a pair: its name and path";
        EXPECT_EQ(fontValue(p, key, "empty.ttf"), "<none>");
        EXPECT_EQ(fontValue(p, key, "FONT.TXT"), "<none>");
    }
    EXPECT_EQ(readBytes(fonts + "a.ttf"), "aaaa");
    EXPECT_EQ(readBytes(fonts + "b.ttf"), "already here");
    EXPECT_FALSE(fs::exists(fonts + "FONT.TXT"));
}

TEST(InstallFonts, WithoutListEachFontTakesItsFileNameAndPathAndPairsBeyondTwentyCount) {
    ScratchHome h;
    std::map<std::string, std::string> files;
    std::string list;
    // 10 to 31 gives 22 fonts and 22 pairs, so the last pair, at k = 21, is written only if pairs
    // past the twentieth are kept.
    for (int i = 10; i < 32; ++i) {
        files["Fonts/f" + std::to_string(i) + ".ttf"] = "x";
        list += "f" + std::to_string(i) + ".ttf\r\nFont " + std::to_string(i) + "\r\n";
    }
    const fs::path bare = writeDisc(h, files, "bare");
    files["Fonts/font.txt"] = list;
    const fs::path listed = writeDisc(h, files, "listed");
    auto p = h.platform();
    Installer(p, bare.string()).InstallFonts();
    EXPECT_EQ(fontValue(p, 1, "f31.ttf"), h.env().dataHome + "/fonts/f31.ttf");
    // The fonts are already in place from the first run, yet the new values appear, because
    // InstallFonts writes them before it looks for the destination.
    Installer(p, listed.string()).InstallFonts();
    EXPECT_EQ(fontValue(p, 0, "Font 31"), "f31.ttf") << "the 22nd font takes the 22nd pair";
}

// A list that is a flood (sparse, 3 GiB) is no list: a clear error, read no further than a list goes.
TEST(InstallFonts, AFloodInPlaceOfTheListIsAnError) {
    ScratchHome h;
    const fs::path disc = writeDisc(h, {{"Fonts/a.ttf", "aaaa"}, {"Fonts/FONT.TXT", "a.ttf\r\nAlpha\r\n"}});
    // 3ull keeps the shift out of int, where 3 << 30 would overflow. The size is past the 1 MiB
    // limit that readLines gives readFile, and the error leaves InstallFonts before a font is
    // entered or copied.
    fs::resize_file(disc / "Fonts/FONT.TXT", 3ull << 30);
    auto p = h.platform();
    Installer engine(p, disc.string());
    EXPECT_THROW(engine.InstallFonts(), installkit::InstallError);
}

TEST(InstallFonts, CopiedFontsAreFoundByFontconfig) {
    const fs::path dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!fs::exists(dejavu) || std::system("command -v fc-list > /dev/null") != 0)
        GTEST_SKIP() << "fontconfig or the DejaVu font is missing";
    ScratchHome h;
    const fs::path disc =
        writeDisc(h, {{"Fonts/FONT.TXT", "TavorinTest.ttf\r\nTavorin Test (TrueType)\r\n"}});
    fs::copy_file(dejavu, disc / "Fonts/TavorinTest.ttf");
    auto p = h.platform();
    Installer(p, disc.string()).InstallFonts();
    // With both variables unset, fc-list derives its font folder from the scratch HOME, and its
    // cache goes to the scratch temp folder instead of the user's own.
    const std::string cmd =
        "env -u XDG_DATA_HOME -u FONTCONFIG_FILE HOME=" + installkit::linuxos::shellQuoted(h.env().home) +
        " XDG_CACHE_HOME=" + installkit::linuxos::shellQuoted(h.env().tempDir) + " fc-list : file";
    FILE* out = ::popen(cmd.c_str(), "r");
    ASSERT_TRUE(out);
    std::string listing;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, out))
        listing.append(buffer, n);
    ::pclose(out);
    EXPECT_NE(listing.find(h.env().dataHome + "/fonts/TavorinTest.ttf"), std::string::npos) << listing;
}

TEST(InstallSystemFiles, PlacesMissingFilesAndRegistersTheListedOnes) {
    ScratchHome h;
    // Four names give two registrations: missing.dll is in neither folder, ../server.so is no
    // plain file name, and kept.so counts although the disc lacks it, because names are looked up
    // in the system folder.
    const fs::path disc = writeDisc(h, {{"System/SYSTEM.TXT", "server.so\r\nmissing.dll\r\n../server.so\r\n"
                                                              "kept.so\r\n"},
                                        {"System/readme.txt", "new"},
                                        {"System/sub/inner.dll", "x"}});
    fs::copy_file(TEST_SERVER, disc / "System/server.so");
    auto p = h.platform();
    const std::string systemDir = p.folders->systemDirectory(6);
    // This also creates the system folder, which copy_file below needs.
    h.write("home/.local/lib/tavorin/readme.txt", "old");
    fs::copy_file(TEST_SERVER, systemDir + "/kept.so");
    const std::string mark = (h.root() / "mark").string();
    setenv("TAVORIN_TEST_SERVER_MARK", mark.c_str(), 1);
    Installer(p, disc.string()).InstallSystemFiles();
    unsetenv("TAVORIN_TEST_SERVER_MARK");
    EXPECT_EQ(readBytes(mark), "registered\nregistered\n") << "server.so and kept.so, nothing else";
    EXPECT_EQ(readBytes(systemDir + "/readme.txt"), "old") << "an existing file is not replaced";
    EXPECT_TRUE(fs::exists(systemDir + "/SYSTEM.TXT"));
    EXPECT_FALSE(fs::exists(systemDir + "/sub"));
}

TEST(SystemSteps, ADiscWithoutSystemOrFontsFoldersSkipsBoth) {
    ScratchHome h;
    const fs::path disc = writeDisc(h, {{"CAB/a", "a"}});
    auto p = h.platform();
    Installer engine(p, disc.string());
    engine.InstallSystemFiles();
    engine.InstallFonts();
    // Both steps return before createDirectories when their source folder is missing, so not even
    // an empty folder is left.
    EXPECT_FALSE(fs::exists(p.folders->systemDirectory(6)));
    EXPECT_FALSE(p.registry->keyExists(Root::LocalMachine, setup::kFontKeys[0]));
}

TEST(CreateShortcutsAndKey, AFailedShortcutStillLetsTheKeyBeWrittenAndIsReportedAfter) {
    ScratchHome h;
    // A regular file stands where the desktop's parent folder should be, so saving the desktop
    // shortcut fails. That exception skips the program group's shortcut too, and its message is
    // held back until the key's values are written.
    h.write("home/blocker", "a file");
    h.write("home/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/blocker/Desktop\"\n");
    auto p = h.platform();
    Installer engine(p, h.root().string());
    engine.setTarget(h.env().home + "/Tavorin");
    try {
        engine.CreateShortcutsAndKey();
        FAIL() << "no error";
    } catch (const installkit::InstallError& e) {
        EXPECT_NE(std::string(e.what()).find("blocker/Desktop"), std::string::npos) << e.what();
    }
    const std::string key = std::string(setup::kUninstallKey) + "Tavorin";
    EXPECT_EQ(p.registry->read(Root::LocalMachine, key, "Author"), "Orvandel");
    EXPECT_EQ(p.registry->read(Root::LocalMachine, key, "MainProgram"),
              h.env().home + "/Tavorin/Tavorin.exe");
}

} // namespace
} // namespace tavorin::test
