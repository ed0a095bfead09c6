/*
 * Runs the shell half of the Windows platform against the running system: shortcuts, server
 * registration, starting a program and the recycle bin. Apart from the buffer test, each test
 * makes a ScratchHome, takes a platform from it and checks what the call left on disk, not only
 * what it returned. The recycle tests go from the outside in: moveToTrash on real entries, then
 * the 256-byte buffer, then paths too long for that buffer.
 */
#include "installkit/test_home.h"
#include "installkit/windows/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavorin::test {
namespace {

namespace fs = std::filesystem;
using installkit::win32::fillRecycleBuffer;
using installkit::win32::kRecycleBufferSize;
using installkit::win32::RecycleBuffer;
using installkit::win32::recyclePath;

TEST(Win32Shortcuts, SavedUnderThePersianTitleAndReadBackByTheShell) {
    ASSERT_TRUE(persianCodePage()) << "the ANSI code page is " << GetACP() << ", not 1256";
    ScratchHome h;
    auto p = h.platform();
    const std::string name = p.shell->shortcutFileName(kPersianTitle);
    EXPECT_EQ(name, kPersianTitle + ".lnk");
    const std::string dir = (h.root() / "Start Menu" / "programs" / "Barzand").string();
    fs::create_directories(dir);
    const std::string target = "C:\\Program Files\\Tavorin\\Tavorin.EXE";
    p.shell->saveShortcut(dir + "\\" + name, target, "C:\\Program Files\\Tavorin", kPersianTitle);

    const std::wstring wideDir = (h.root() / "Start Menu" / "programs" / "Barzand").wstring();
    // The whole listing is compared, so a second entry or a misconverted name fails. It is read as
    // UTF-16, since a name converted back to the code page could hide a wrong letter.
    EXPECT_EQ(wideNames(wideDir), std::vector<std::wstring>{kPersianTitleWide + L".lnk"});
    const Shortcut link = readShortcut(wideDir + L"\\" + kPersianTitleWide + L".lnk");
    ASSERT_TRUE(link.loaded);
    EXPECT_EQ(link.path, target);
    EXPECT_EQ(link.workingDir, "C:\\Program Files\\Tavorin");

    EXPECT_THROW(p.shell->saveShortcut(dir + "\\missing\\" + name, target, "C:\\", kPersianTitle),
                 installkit::InstallError);
}

TEST(Win32RegisterServer, CallsTheEntryOfALibraryAndPassesOverOtherFiles) {
    ScratchHome h;
    const fs::path lib = h.root() / "sys" / "server.dll";
    fs::create_directories(lib.parent_path());
    fs::copy_file(TEST_SERVER, lib);
    const std::string mark = (h.root() / "mark").string();
    // Set before the library is called, because the library looks the variable up in this process.
    setVariable("TAVORIN_TEST_SERVER_MARK", mark);
    auto p = h.platform();
    p.shell->registerServer(lib.string());
    // A text file, a missing path and a folder: an exception from one of these calls would fail
    // the test.
    p.shell->registerServer(h.write("sys/text.dll", "not a library").string());
    p.shell->registerServer((h.root() / "sys" / "missing.dll").string());
    p.shell->registerServer((h.root() / "sys").string());
    setVariable("TAVORIN_TEST_SERVER_MARK", "");
    EXPECT_EQ(readBytes(mark), "registered\n");
}

TEST(Win32StartProgram, RunsInItsOwnFolderAndReturnsAtOnce) {
    ScratchHome h;
    // The space in the folder name shows that the program's path is taken as one piece.
    const fs::path dir = h.root() / "My Lib";
    fs::create_directories(dir);
    fs::copy_file(TEST_PROGRAM, dir / "Tavorin.EXE");
    auto p = h.platform();
    ASSERT_TRUE(p.shell->startProgram((dir / "Tavorin.EXE").string(), dir.string()));
    EXPECT_FALSE(p.shell->startProgram((dir / "missing.exe").string(), dir.string()));
    // The program creates "started" before its text is written, so the wait is for content, not
    // for the file to exist.
    EXPECT_TRUE(waitFor([&] { return !readBytes(dir / "started").empty(); }, 10));
    EXPECT_EQ(readBytes(dir / "started"), dir.string());
}

TEST(Win32RecycleBin, AFileAndAFolderGoToTheRecycleBinWhole) {
    ScratchHome h;
    // Names of this run's own, so that other runs' entries in the same trash cannot answer for them.
    const std::string tag = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount());
    h.write("Lib/book " + tag + ".txt", "text");
    h.write("Lib/data " + tag + "/LibMain.dbf", "table");
    auto p = h.platform();
    // The bin may already hold entries, so only the difference counts. The folder adds one entry
    // whatever it contains. A failing query cannot pass: it gives -1 both times, and -1 is not -1
    // + 2.
    const long long before = recycledEntries();
    // An empty string means success; otherwise the text is the reason for the refusal.
    EXPECT_EQ(p.shell->moveToTrash((h.root() / ("Lib/book " + tag + ".txt")).string()), "");
    EXPECT_EQ(p.shell->moveToTrash((h.root() / ("Lib/data " + tag)).string()), "");
    EXPECT_FALSE(fs::exists(h.root() / ("Lib/book " + tag + ".txt")));
    EXPECT_FALSE(fs::exists(h.root() / ("Lib/data " + tag)));
    EXPECT_EQ(recycledEntries(), before + 2);
    EXPECT_NE(p.shell->moveToTrash((h.root() / "Lib/gone").string()), "") << "nothing there";

    // Under Wine the recycle bin is the freedesktop trash: the entries are there whole, restorable.
    const std::string trash = wineTrash();
    if (trash.empty()) return;
    EXPECT_EQ(readBytes(trash + "\\files\\book " + tag + ".txt"), "text");
    EXPECT_EQ(readBytes(trash + "\\files\\data " + tag + "\\LibMain.dbf"), "table");
    EXPECT_TRUE(fs::exists(trash + "\\info\\book " + tag + ".txt.trashinfo"));
}

TEST(Win32RecycleBin, TheSourceIsOnePathEndedByTwoNulsIn256Bytes) {
    RecycleBuffer b;
    ASSERT_TRUE(fillRecycleBuffer("C:\\Lib\\a", b));
    // The path has 8 characters, so 11 bytes take in three NULs. The explicit length keeps them in
    // the expected string, which would otherwise end at the first one.
    EXPECT_EQ(std::string(b.data(), 11), std::string("C:\\Lib\\a\0\0\0", 11));
    EXPECT_TRUE(std::all_of(b.begin() + 8, b.end(), [](char c) { return c == 0; }));
    // 3 + 251 = 254 characters, the limit: the last one is at index 253, and the NULs take 254 and
    // 255.
    const std::string longest = "C:\\" + std::string(251, 'x');
    ASSERT_TRUE(fillRecycleBuffer(longest, b));
    EXPECT_EQ(b[253], 'x');
    EXPECT_EQ(b[254], 0);
    EXPECT_EQ(b[kRecycleBufferSize - 1], 0);
    EXPECT_FALSE(fillRecycleBuffer(longest + "y", b)) << "255 characters would leave no room for the NULs";
    EXPECT_FALSE(fillRecycleBuffer("", b));
}

// A path of 257 characters below base: components of the given name, the last one cut to fit. Windows'
// ANSI calls reach paths of up to 259 characters.
std::string pathOf257(std::string path, const std::string& component) {
    // Adds whole components while the result stays under 257. From 240 with an 8-letter component:
    // 240 + 9 = 249 is added, 249 + 9 = 258 is not.
    while (path.size() + 1 + component.size() < 257)
        path += "\\" + component;
    // Fills up the rest: from 249, 257 - 249 - 1 = 7 letters after the backslash. The path must
    // come in shorter than 257, or the unsigned subtraction wraps.
    return path + "\\" + component.substr(0, 257 - path.size() - 1);
}

TEST(Win32RecycleBin, PathsOver254CharactersGoByTheirShortNameOrStay) {
    ScratchHome h;
    auto p = h.platform();
    // Long names, whose short (8.3) forms fit ...
    const std::string shortens = pathOf257(h.root().string(), "a folder with a long name");
    // The folders have to exist before recyclePath is asked: a short name belongs to an entry on
    // disk and cannot be worked out from the text.
    ASSERT_TRUE(p.files->createDirectories(shortens)) << shortens;
    const std::string shortForm = recyclePath(shortens);
    EXPECT_FALSE(shortForm.empty());
    EXPECT_LE(shortForm.size(), 254u);
    EXPECT_EQ(p.shell->moveToTrash(shortens), "");
    EXPECT_FALSE(p.files->exists(shortens));

    // ... and names in 8.3 form already, from the root on, which nothing shortens.
    char temp[MAX_PATH];
    // The root is shortened first, since a long name in it could still shrink and let the path
    // fit.
    ASSERT_NE(GetShortPathNameA(h.tempDir().c_str(), temp, MAX_PATH), 0u);
    const std::string stays = pathOf257(temp, "abcdefgh");
    ASSERT_TRUE(p.files->createDirectories(stays)) << stays;
    EXPECT_EQ(recyclePath(stays), "") << "no short form fits";
    const std::string refused = p.shell->moveToTrash(stays);
    EXPECT_NE(refused.find("254"), std::string::npos) << refused;
    EXPECT_TRUE(p.files->isDirectory(stays)) << "never cut short, never deleted";
    // This test creates neither x nor y, so ".." has to be resolved from the text alone.
    EXPECT_EQ(recyclePath(h.root().string() + "\\x\\..\\y"), h.root().string() + "\\y")
        << "the absolute form";
}

} // namespace
} // namespace tavorin::test
