/*
 * Runs the Windows services against the real system and compares what they return with direct
 * Win32 calls, the registry or the exact bytes expected. Tests that touch files work below a
 * ScratchHome, removed when the object goes out of scope; the others query the machine as it is. A
 * test that makes a scratch folder the working directory must move out before it ends, since
 * Windows does not remove a folder in use as one. The last test goes furthest: it starts a real
 * batch file and waits for its effects.
 */
#include "installkit/test_home.h"
#include "installkit/windows/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavorin::test {
namespace {

namespace fs = std::filesystem;
using installkit::Root;
using namespace installkit::win32;

TEST(Win32Files, ListingInNameOrderLetterCaseAsideWithHiddenAndSystemEntriesMarked) {
    ScratchHome h;
    h.write("d/b.txt", "12345");
    h.write("d/A.txt", "");
    h.write("d/c.txt", "1");
    h.write("d/hidden.txt", "x");
    h.write("d/system.dll", "xy");
    fs::create_directories(h.root() / "d" / "Sub");
    SetFileAttributesA((h.root() / "d" / "hidden.txt").string().c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesA((h.root() / "d" / "system.dll").string().c_str(), FILE_ATTRIBUTE_SYSTEM);
    auto p = h.platform();
    std::string got;
    // Each entry becomes name:size plus d, h or s for its marks, so a single comparison covers
    // order, sizes and attributes. The folder is given with a trailing backslash, which list must
    // accept.
    for (const auto& e : p.files->list((h.root() / "d").string() + "\\"))
        got += e.name + ":" + std::to_string(e.size) + (e.directory ? "d" : "") + (e.hidden ? "h" : "") +
               (e.system ? "s" : "") + " ";
    // Sub between hidden.txt and system.dll shows that letter case is ignored; in byte order its
    // capital S would put it before b.txt.
    EXPECT_EQ(got, "A.txt:0 b.txt:5 c.txt:1 hidden.txt:1h Sub:0d system.dll:2s ");
    EXPECT_TRUE(p.files->list((h.root() / "none").string()).empty());
    // The path need not exist: only the separators change, and the spelling stays as given.
    EXPECT_EQ(p.files->resolve("C:/Lib/data\\LibMain.dbf"), "C:\\Lib\\data\\LibMain.dbf");
}

TEST(Win32Files, FolderCopyRenameAndRemoveWithTheSystemsReasons) {
    ScratchHome h;
    auto p = h.platform();
    auto& f = *p.files;
    const std::string root = h.root().string();
    EXPECT_TRUE(f.createDirectories(root + "\\a b\\c\\d\\"));
    EXPECT_TRUE(f.isDirectory(root + "\\a b\\c\\d"));
    // Fails because x does not exist yet: createDirectory adds just the last level, unlike
    // createDirectories above.
    EXPECT_FALSE(f.createDirectory(root + "\\x\\y")) << "one level";
    EXPECT_TRUE(f.createDirectory(root + "\\x"));

    // The 17 bytes beyond 3 MiB make the length no multiple of a round buffer size, so a lost tail
    // would show. The pattern repeats out of step with such buffers, so a block copied twice or to
    // the wrong place would differ.
    std::string big(3 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7919 % 251);
    ASSERT_TRUE(f.writeFile(root + "\\src.bin", big));
    f.copyFile(root + "\\src.bin", root + "\\a b\\dst.bin");
    // The limit is inclusive: the 3145745 bytes are read with that limit and refused with 3145744.
    EXPECT_EQ(f.readFile(root + "\\a b\\dst.bin", big.size()), big);
    EXPECT_EQ(f.readFile(root + "\\a b\\dst.bin", big.size() - 1), std::nullopt) << "longer than the limit";
    EXPECT_EQ(f.readFile(root + "\\a b", 100), std::nullopt) << "a folder";
    EXPECT_TRUE(f.isFile(root + "\\A B\\DST.BIN")) << "letter case aside";
    try {
        f.copyFile(root + "\\missing", root + "\\y");
        FAIL() << "no error";
    } catch (const installkit::InstallError& e) {
        // The message is shown to the user, so it has to name the file that failed.
        EXPECT_NE(std::string(e.what()).find(root + "\\missing"), std::string::npos) << e.what();
    }
    EXPECT_THROW(f.copyFile(root + "\\x", root + "\\y"), installkit::InstallError) << "a folder";
    // Checked after two failed copies to y, one from a missing file and one from a folder: neither
    // may leave a destination.
    EXPECT_FALSE(f.exists(root + "\\y"));
    EXPECT_THROW(f.copyFile(root + "\\src.bin", root + "\\none\\y"), installkit::InstallError);

    EXPECT_EQ(f.rename(root + "\\a b\\dst.bin", root + "\\a b\\Uninstall.EXE"), "");
    // dst.bin was just renamed away, so there is nothing left to rename and a reason must come
    // back.
    EXPECT_NE(f.rename(root + "\\a b\\dst.bin", root + "\\a b\\again"), "");
    // A read-only file refuses deletion until clearAttributes has run, so code that removes files
    // has to call that first.
    SetFileAttributesA((root + "\\a b\\Uninstall.EXE").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_NE(f.removeFile(root + "\\a b\\Uninstall.EXE"), "") << "read-only";
    f.clearAttributes(root + "\\a b\\Uninstall.EXE");
    EXPECT_EQ(f.removeFile(root + "\\a b\\Uninstall.EXE"), "");
    // "a b" still holds c, and c holds d, so only the innermost folder can go.
    EXPECT_FALSE(f.removeDirectory(root + "\\a b")) << "not empty";
    EXPECT_TRUE(f.removeDirectory(root + "\\a b\\c\\d"));
    EXPECT_EQ(f.readFile(root + "\\none", 100), std::nullopt);
}

TEST(Win32Folders, WindowsSystemFontsTemporaryAndShellFolders) {
    auto p = makePlatform();
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    EXPECT_EQ(p.folders->windowsDirectory(), windows);
    // The argument alone picks the folder, whatever system the test runs on: 4 gives System, 5
    // gives System32.
    EXPECT_EQ(p.folders->systemDirectory(4), std::string(windows) + "\\System");
    EXPECT_EQ(p.folders->systemDirectory(5), std::string(windows) + "\\System32");
    EXPECT_EQ(p.folders->fontsDirectory(), std::string(windows) + "\\Fonts");
    EXPECT_EQ(p.folders->defaultInstallParent(), std::string(1, windows[0]) + ":\\");
    EXPECT_EQ(p.folders->platformMajorVersion(), int(GetVersion() & 0xFF));
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // GetTempPathA ends its path with a backslash and tempDirectory does not, so one is added
    // before comparing.
    EXPECT_EQ(p.folders->tempDirectory() + "\\", temp);

    const char* key = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    const auto shell = p.folders->shellFolders();
    EXPECT_EQ(shell.desktop, p.registry->read(Root::CurrentUser, key, "Desktop"));
    EXPECT_EQ(shell.programs, *p.registry->read(Root::CurrentUser, key, "Start Menu") + "\\programs");
    EXPECT_TRUE(p.files->isDirectory(shell.programs));
}

TEST(Win32Drives, FreeSpaceByDriveNumberAndMinusOneForADriveThatCannotBeRead) {
    // The numbers fit the first character in upper case minus 64: 'c' gives 67 - 64 = 3, 'Z' 90 -
    // 64 = 26, a backslash 92 - 64 = 28, and the empty string's terminator 0 - 64 = -64. Shares
    // and empty paths thus fall outside 1 to 26.
    const std::pair<const char*, int> numbers[] = {{"C:\\Tavorin", 3}, {"c:\\Tavorin", 3},        {"A:", 1},
                                                   {"Z:\\", 26},       {"\\\\server\\share", 28}, {"", -64}};
    for (const auto& [path, number] : numbers)
        EXPECT_EQ(driveNumber(path), number) << path;
    EXPECT_GT(diskFree(3), 0);
    EXPECT_GE(diskSize(3), diskFree(3));
    EXPECT_GT(diskFree(0), 0) << "the current drive";
    int missing = 0;
    // Bit d - 1 of GetLogicalDrives stands for drive d, A being bit 0. The search runs from Z down
    // and stops at the first letter without a drive; with all 26 taken the test cannot go on.
    for (int d = 26; d >= 1 && !missing; --d)
        if (!(GetLogicalDrives() & (1u << (d - 1)))) missing = d;
    ASSERT_NE(missing, 0);
    // One unused letter and four numbers that are no letter, 28 being what a share path gives.
    for (int d : {missing, 27, 35, -1, 28}) {
        EXPECT_EQ(diskFree(d), -1) << d;
        EXPECT_EQ(diskSize(d), -1) << d;
    }
    auto p = makePlatform();
    EXPECT_EQ(p.volumes->freeSpace("\\\\server\\share\\Tavorin"), -1);
    EXPECT_GT(p.volumes->totalSize("c:\\Tavorin"), 0);
    bool listed = false;
    for (const auto& v : p.volumes->list())
        listed = listed || v.root == "C:\\";
    EXPECT_TRUE(listed);
}

TEST(Win32CleanUp, UniqueFileFromTheSystemAndTheBatchFileByteForByte) {
    ScratchHome h("tmp dir");
    auto p = h.platform();
    const std::string dir = h.tempDir();
    const std::string a = p.cleanUp->uniqueTempFile(dir, "uis");
    // The first file stays in place, so the second call has to find another name for the same
    // prefix.
    const std::string b = p.cleanUp->uniqueTempFile(dir, "uis");
    EXPECT_NE(a, b);
    for (const std::string& f : {a, b}) {
        EXPECT_EQ(f.rfind(dir + "\\uis", 0), 0u) << f;
        EXPECT_EQ(f.substr(f.size() - 4), ".tmp");
        EXPECT_TRUE(fs::is_regular_file(f));
        EXPECT_EQ(fs::file_size(f), 0u);
    }
    const std::string script = p.cleanUp->scriptPathFor(a);
    EXPECT_EQ(script, a.substr(0, a.size() - 4) + ".bat");

    // del fails while the uninstaller is running, so the script loops until the file is gone. cd..
    // comes before rmdir because a folder in use as working directory cannot be removed, and rmdir
    // without switches leaves a folder that still holds something.
    const std::string text = p.cleanUp->scriptText("C:\\Program Files\\Tavorin\\uninstall.exe",
                                                   "C:\\Program Files\\Tavorin", script);
    EXPECT_EQ(text, ":Label1\r\n"
                    "del \"C:\\Program Files\\Tavorin\\uninstall.exe\"\r\n"
                    "if Exist \"C:\\Program Files\\Tavorin\\uninstall.exe\" goto Label1\r\n"
                    "cd..\r\n"
                    "rmdir \"C:\\Program Files\\Tavorin\\\"\r\n"
                    "del \"" +
                        script + "\"\r\n");
    // A batch file reads a single percent sign as the start of a variable, so the folder 100% must
    // be written as 100%%.
    EXPECT_EQ(batchFileText("C:\\100%\\T\\uninstall.exe", "C:\\100%\\T", "C:\\Temp\\uis1.bat"),
              ":Label1\r\ndel \"C:\\100%%\\T\\uninstall.exe\"\r\n"
              "if Exist \"C:\\100%%\\T\\uninstall.exe\" goto Label1\r\ncd..\r\nrmdir \"C:\\100%%\\T\\\"\r\n"
              "del \"C:\\Temp\\uis1.bat\"\r\n");
    p.cleanUp->writeScript(script, text);
    EXPECT_EQ(readBytes(script), text);
    EXPECT_THROW(p.cleanUp->writeScript(script, "again"), installkit::InstallError) << "never over a file";
    EXPECT_EQ(p.cleanUp->enterDirectory(dir), "");
    EXPECT_NE(p.cleanUp->enterDirectory(dir + "\\missing"), "");
    SetCurrentDirectoryA(h.root().parent_path().string().c_str());
}

// The command interpreter reads a batch file in the OEM code page: a Persian folder goes by a name it
// reads back right, and the batch file removes it for real.
TEST(Win32CleanUp, TheBatchFileRemovesAFolderOfAPersianName) {
    // The folder name is passed as single bytes; under another ANSI code page the system would
    // read them as other letters, and the test would prove nothing about Persian names.
    ASSERT_TRUE(persianCodePage()) << "the ANSI code page is " << GetACP() << ", not 1256";
    ScratchHome h;
    auto p = h.platform();
    const std::string dir = h.root().string() + "\\" + kPersianTitle;
    ASSERT_TRUE(p.files->createDirectories(dir));
    ASSERT_TRUE(p.files->writeFile(dir + "\\uninstall.exe", "x"));
    EXPECT_EQ(commandInterpreterPath("C:\\Program Files\\Tavorin"), "C:\\Program Files\\Tavorin");
    const std::string named = commandInterpreterPath(dir);
    EXPECT_NE(named, dir);
    // The cast matters: where char is signed, Persian bytes are negative and would pass the
    // comparison with 0x80.
    EXPECT_TRUE(std::all_of(named.begin(), named.end(), [](char c) { return (unsigned char)c < 0x80; }))
        << "the OEM code page lacks Persian letters: the short name stands in";

    const std::string script = p.cleanUp->scriptPathFor(p.cleanUp->uniqueTempFile(h.tempDir(), "uis"));
    p.cleanUp->writeScript(script, p.cleanUp->scriptText(dir + "\\uninstall.exe", dir, script));
    // The script starts in this process's working directory and steps up with cd.., so it must
    // begin outside the folder it removes.
    ASSERT_EQ(p.cleanUp->enterDirectory(h.tempDir()), "");
    ASSERT_TRUE(p.cleanUp->startHidden(script));
    // Deleting itself is the script's last step, so once it is gone the checks below need no
    // waiting. uninstall.exe is a one-byte file that is not running, so nothing holds up the first
    // del.
    EXPECT_TRUE(waitFor([&] { return !present(script); }, 20)) << "the batch file deletes itself";
    EXPECT_FALSE(present(dir + "\\uninstall.exe"));
    EXPECT_FALSE(present(dir)) << "the emptied folder is removed";
    SetCurrentDirectoryA(h.root().parent_path().string().c_str());
}

} // namespace
} // namespace tavorin::test
