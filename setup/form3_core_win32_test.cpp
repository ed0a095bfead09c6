// The installation on Windows, end to end through the Win32 side of installkit: the system's registry
// and shell folders (a scratch Wine prefix in CI), a scratch folder standing in for the Windows folder.
#include "installkit/windows/test_support.h"
#include "setup/form1_core.h"
#include "setup/test_disc.h"

#include <gtest/gtest.h>

namespace tavorin::test {
namespace {

namespace fs = std::filesystem;
using installkit::Root;
using setup::Installer;

const std::string kKey = std::string(setup::kUninstallKey) + "Tavorin";
const std::string kFontName = "Tavorin Test Sans (TrueType)";

// The system's folders, with the Windows folder (and so its system and fonts folders) in a scratch one.
class ScratchWindowsFolders : public installkit::Folders {
public:
    explicit ScratchWindowsFolders(std::string windows) : windows_(std::move(windows)) {}
    std::string windowsDirectory() override { return windows_; }
    // Versions up to 4 get System and later ones System32, so an expected path under this folder
    // depends on the major version the caller passes.
    std::string systemDirectory(int major) override {
        return windows_ + (major <= 4 ? "\\System" : "\\System32");
    }
    std::string fontsDirectory() override { return windows_ + "\\Fonts"; }
    std::string tempDirectory() override { return real_->tempDirectory(); }
    std::string defaultInstallParent() override { return real_->defaultInstallParent(); }
    installkit::ShellFolders shellFolders() override { return real_->shellFolders(); }
    int platformMajorVersion() override { return real_->platformMajorVersion(); }

private:
    std::string windows_;
    // Only the folders are kept from a full platform; its other parts are destroyed with the
    // temporary. The calls that are not redirected are forwarded here.
    std::unique_ptr<installkit::Folders> real_ = installkit::win32::makePlatform().folders;
};

std::string raw(const std::string& key, const std::string& name) {
    char data[1024] = {};
    DWORD size = sizeof data;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, data, &size) !=
        ERROR_SUCCESS)
        return "<none>";
    return data;
}

// Collects names in the registry's own enumeration order, which callers must not rely on. A key
// that cannot be opened gives an empty list.
std::vector<std::string> valueNames(const std::string& key) {
    std::vector<std::string> out;
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return out;
    char name[256];
    for (DWORD i = 0;; ++i) {
        // The call takes the buffer size in this variable and returns the name's length in it.
        // Without the reset, a name longer than the one before it would fail and end the loop
        // early.
        DWORD size = sizeof name;
        if (RegEnumValueA(k, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        out.push_back(name);
    }
    RegCloseKey(k);
    return out;
}

// What an installation leaves in the system, removed again at the end of a test.
struct SystemTraces {
    installkit::Platform p = installkit::win32::makePlatform();
    ~SystemTraces() {
        const auto folders = p.folders->shellFolders();
        const std::string link = kPersianTitle + ".lnk";
        p.files->removeFile(folders.desktop + "\\" + link);
        p.files->removeFile(folders.programs + "\\Barzand\\" + link);
        // The shortcut is deleted first so that it does not keep the group folder from being
        // empty.
        p.files->removeDirectory(folders.programs + "\\Barzand");
        p.registry->deleteKey(Root::LocalMachine, kKey);
        for (const char* key : setup::kFontKeys) {
            HKEY k;
            if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_SET_VALUE, &k) == ERROR_SUCCESS) {
                // Just the test's own value goes; the key itself is shared with the fonts of the
                // whole system.
                RegDeleteValueA(k, kFontName.c_str());
                RegCloseKey(k);
            }
        }
    }
};

TEST(Win32Engine, InstallsTheTreeAndTiesItIntoTheSystem) {
    ASSERT_TRUE(persianCodePage()) << "the ANSI code page is " << GetACP() << ", not 1256";
    // Declared before the installation starts and before the scratch home, so it is destroyed
    // after both have finished.
    SystemTraces traces;
    ScratchHome h;
    auto files = smallDisc();
    files["CAB/Tavorin.dat"] = readBytes(TEST_PROGRAM);
    files["CAB/empty.txt"] = "";
    // The list names a DLL the disc has, one it lacks and one reached through a parent folder. The
    // mark file checked below must still show a single registration.
    files["System/SYSTEM.TXT"] = "server.dll\r\nmissing.dll\r\n..\\server.dll\r\n";
    files["System/server.dll"] = readBytes(TEST_SERVER);
    files["Fonts/TavorinTest.ttf"] = "a font";
    files["Fonts/FONT.TXT"] = "TavorinTest.ttf\r\n" + kFontName + "\r\n";
    const fs::path disc = writeDisc(h, files);
    const std::string mark = (h.root() / "mark").string();
    // Has to be set before the run, because the DLL is registered during it and the mark is how
    // the test sees that.
    setVariable("TAVORIN_TEST_SERVER_MARK", mark);

    auto p = h.platform();
    const std::string windows = (h.root() / "Windows").string();
    // The folders are replaced before the engine is given the platform, so system files and fonts
    // land in the scratch folder while registry and shell folders stay real.
    p.folders = std::make_unique<ScratchWindowsFolders>(windows);
    Installer engine(p, disc.string());
    const std::string target = (h.home() / "My Lib" / "Tavorin").string();
    RecordingView view;
    engine.run(target, view);
    setVariable("TAVORIN_TEST_SERVER_MARK", "");

    // The low byte of GetVersion is the major version: from 6 on the first end picture is
    // expected, before that the second.
    const std::string end = (GetVersion() & 0xFF) >= 6 ? "end ImageToz" : "end ImageToz2";
    int64_t total = 0;
    // Just the files under CAB/ count towards the gauge; rfind with position 0 is a prefix test.
    // System files and fonts are left out of the total.
    for (const auto& [rel, bytes] : files)
        if (rel.rfind("CAB/", 0) == 0) total += int64_t(bytes.size());
    const int64_t units = setup::gaugeUnits(total);
    ASSERT_GE(view.events.size(), 3u);
    EXPECT_EQ(view.events[1], "max " + std::to_string(units));
    EXPECT_EQ(view.events[3], "File: CAB\\data\\LibList.dbf") << "names in order, letter case aside";
    EXPECT_EQ(view.events.back(), end);
    EXPECT_EQ(readBytes(target + "\\data\\LibList.dbf"), std::string(2500, 'l'));
    EXPECT_TRUE(fs::is_directory(target + "\\effect")) << "an empty folder is created";
    EXPECT_FALSE(fs::exists(target + "\\empty.txt")) << "a zero-length file is not copied";
    // The whole listing is compared, so an unexpected extra file fails too. The program lies on
    // the disc as CAB/Tavorin.dat and must arrive as Tavorin.EXE; wide names keep the comparison
    // independent of the code page.
    EXPECT_EQ(wideNames(fs::path(target).wstring()),
              (std::vector<std::wstring>{L"data", L"effect", L"help", L"INSTALL.CFG", L"Tavorin.EXE",
                                         L"Uninstall.EXE"}));
    EXPECT_EQ(readBytes(target + "\\INSTALL.CFG"),
              "nilvarast\r\n\r\nTavorin\r\nTavorin\r\n" + kPersianTitle + "\r\nKelvarin Publisher\r\n");

    // The uninstall key: its five values, as the system's own reader sees them (Wine lists them by name).
    auto names = valueNames(kKey);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Author", "DisplayName", "MainProgram", "Publisher",
                                               "UninstallString"}));
    // The registry spells the extension in lower case while the listing above has .EXE; Windows
    // ignores case in file names, so both reach the same file.
    EXPECT_EQ(raw(kKey, "UninstallString"), target + "\\Uninstall.exe");
    EXPECT_EQ(raw(kKey, "MainProgram"), target + "\\Tavorin.exe");
    EXPECT_EQ(raw(kKey, "DisplayName"), "Tavorin");
    EXPECT_EQ(raw(kKey, "Publisher"), "Velmorad Organization");
    EXPECT_EQ(raw(kKey, "Author"), "Orvandel");

    // Both shortcuts, under the Persian title, start the reader in the installation directory.
    const auto shell = p.folders->shellFolders();
    for (const std::string& dir : {shell.desktop, shell.programs + "\\Barzand"}) {
        // The link is looked up by its Unicode title, so a title converted wrongly from its ANSI
        // bytes would not be found.
        const std::wstring file = installkit::win32::wideFromAnsi(dir) + L"\\" + kPersianTitleWide + L".lnk";
        const Shortcut link = readShortcut(file);
        ASSERT_TRUE(link.loaded) << dir;
        EXPECT_EQ(link.path, target + "\\Tavorin.EXE");
        EXPECT_EQ(link.workingDir, target);
    }

    // The system file registered once, the font entered under both keys and copied.
    EXPECT_EQ(readBytes(mark), "registered\n");
    // The list file itself is copied as well, not just the DLLs it names.
    EXPECT_TRUE(fs::exists(windows + "\\System32\\SYSTEM.TXT"));
    for (const char* key : setup::kFontKeys)
        EXPECT_EQ(raw(key, kFontName), "TavorinTest.ttf") << key;
    EXPECT_EQ(readBytes(windows + "\\Fonts\\TavorinTest.ttf"), "a font");

    // A second run of setup finds the installed reader and starts it in its own folder.
    const auto installed = setup::installedProgram(p);
    // An ASSERT, because the lines below dereference the result.
    ASSERT_TRUE(installed);
    EXPECT_EQ(*installed, target + "\\Tavorin.exe");
    ASSERT_TRUE(setup::startInstalled(p, *installed));
    // The program runs as a separate process, so its file is polled for. Waiting for content
    // rather than existence avoids reading it between creation and writing.
    EXPECT_TRUE(waitFor([&] { return !readBytes(target + "\\started").empty(); }, 10));
    EXPECT_EQ(readBytes(target + "\\started"), target);
    // The reader's file is locked until its process has ended.
    EXPECT_TRUE(waitFor([&] { return p.files->removeFile(target + "\\Tavorin.EXE").empty(); }, 10));
    EXPECT_FALSE(setup::installedProgram(p)) << "a key naming a deleted file lets setup run";
}

// Each target lies on a drive that should give no usable free space: an absent letter, a network
// share and a digit in place of a letter. The run must end in the no-space error for all three.
TEST(Win32Engine, TheSpaceCheckAsksTheTargetsDrive) {
    ScratchHome h;
    const fs::path disc = writeDisc(h, {{"CAB/a.bin", "a"}});
    auto p = h.platform();
    for (const std::string target : {"Q:\\Tavorin", "\\\\server\\share\\Tavorin", "9:\\Tavorin"}) {
        // Bit 0 stands for A, so Q is bit 16. A machine that really has a Q drive skips this
        // target.
        if (target[0] == 'Q' && (GetLogicalDrives() & (1u << 16))) continue;
        Installer engine(p, disc.string());
        RecordingView view;
        try {
            engine.run(target, view);
            // Reached only if run did not throw. FAIL returns from the test, so the remaining
            // targets are not tried.
            FAIL() << target;
        } catch (const setup::FatalError& e) {
            EXPECT_EQ(e.message, setup::kNoSpaceMessage) << target;
        }
    }
}

} // namespace
} // namespace tavorin::test
