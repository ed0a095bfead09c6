// The removal on Windows, end to end: setup's engine installs, a real uninstaller process (the removal
// run without its window) sends the files to the recycle bin, deletes the shortcuts and the key and
// starts its batch file, which removes the uninstaller once its process has ended, then the emptied
// folder, then itself.
#include "installkit/windows/test_support.h"
#include "setup/test_disc.h"
#include "uninstall/form1_core.h"
#include "uninstall/test_view.h"

#include <gtest/gtest.h>

namespace tavorin::test {
namespace {

namespace fs = std::filesystem;
using installkit::Root;
using uninstall::Outcome;
using uninstall::Remover;

const std::string kKey = std::string(uninstall::kUninstallKey) + "Tavorin";

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The variables the uninstaller's process is started with, this process's own restored afterwards.
class Variables {
public:
    void set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? old : "");
        setVariable(name, value);
    }
    ~Variables() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            setVariable(it->first.c_str(), it->second);
    }

private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST(Win32Removal, TheBatchFileRemovesTheLockedUninstallerOnceItEndedThenTheFolderThenItself) {
    ScratchHome h("tmp dir");
    auto p = h.platform();
    const std::string tag = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount());
    // Blanks and a percent sign in the folder: the batch file must name it as it is.
    const std::string target = (h.home() / ("My 100% Lib " + tag) / "Tavorin").string();
    auto files = smallDisc();
    files["CAB/uninstall.dat"] = readBytes(TEST_UNINSTALLER);
    files["CAB/help/sub/page.htm"] = "<p>" + tag + "</p>";
    setup::Installer engine(p, writeDisc(h, files).string());
    RecordingView installing;
    engine.run(target, installing);
    const auto shell = p.folders->shellFolders();
    const std::string group = shell.programs + "\\Barzand";
    const std::string other = group + "\\other " + tag + ".lnk";
    ASSERT_TRUE(p.files->writeFile(other, "another program's shortcut"));
    ASSERT_TRUE(p.registry->keyExists(Root::LocalMachine, kKey));

    const long long recycled = recycledEntries();
    const std::string log = (h.root() / "messages.txt").string();
    Variables vars;
    vars.set("TAVORIN_TEST_UNINSTALL_LOG", log);
    vars.set("TAVORIN_TEST_LINGER_MS", "1500");
    vars.set("TMP", h.tempDir());
    vars.set("TEMP", h.tempDir());
    const std::string uninstaller = target + "\\Uninstall.EXE";
    std::string command = "\"" + uninstaller + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               h.root().string().c_str(), &si, &pi));
    CloseHandle(pi.hThread);

    // The success message is shown before the batch file starts; the uninstaller still runs.
    EXPECT_TRUE(waitFor([&] { return readBytes(log) == std::string(uninstall::kDoneMessage) + "\n"; }, 20))
        << readBytes(log);
    std::vector<std::string> batch;
    for (const std::string& name : entries(h.tempDir()))
        if (name.size() > 4 && name.substr(name.size() - 4) == ".bat") batch.push_back(name);
    ASSERT_EQ(batch.size(), 1u);
    const std::string script = h.tempDir() + "\\" + batch[0];
    EXPECT_EQ(batch[0].rfind("uis", 0), 0u);
    EXPECT_EQ(entries(target), std::vector<std::string>{"Uninstall.EXE"}) << "everything else is recycled";
    EXPECT_TRUE(present(uninstaller)) << "locked while its process runs";

    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(code, DWORD(Outcome::Removed));
    EXPECT_TRUE(waitFor([&] { return !present(script); }, 20)) << "the batch file deletes itself";
    EXPECT_FALSE(present(uninstaller));
    EXPECT_FALSE(present(target)) << "the emptied folder is removed";
    EXPECT_TRUE(fs::is_directory(fs::path(target).parent_path()));
    EXPECT_TRUE(present(script.substr(0, script.size() - 4) + ".tmp")) << "the empty .tmp twin stays";

    // The recycle bin holds the five entries (a folder with its content); the shortcuts and the key are
    // gone, the group folder stays for the other program's shortcut.
    EXPECT_EQ(recycledEntries(), recycled + 5) << "INSTALL.CFG, Tavorin.EXE, data, effect, help";
    if (const std::string trash = wineTrash(); !trash.empty()) {
        bool found = false;
        for (const auto& e : fs::directory_iterator(trash + "\\files"))
            found = found || readBytes(e.path() / "sub" / "page.htm") == "<p>" + tag + "</p>";
        EXPECT_TRUE(found) << "help went to the recycle bin whole";
    }
    EXPECT_FALSE(present(shell.desktop + "\\" + kPersianTitle + ".lnk"));
    EXPECT_FALSE(present(group + "\\" + kPersianTitle + ".lnk"));
    EXPECT_TRUE(present(other));
    EXPECT_FALSE(p.registry->keyExists(Root::LocalMachine, kKey));
    p.files->removeFile(other);
    p.files->removeDirectory(group);
}

TEST(Win32Removal, AValueThatNamesNoInstallationTouchesNothing) {
    ScratchHome h;
    h.write("home/notes.txt", "the user's own");
    h.write("home/Uninstall.exe.bak", "x");
    h.write("home/Lib/Tavorin.exe", "x");
    const std::string home = h.home().string();
    const std::optional<std::string> values[] = {
        std::nullopt,                  // no value
        "",                            // empty
        "\\Uninstall.exe",             // 14 characters: no folder
        home + "\\Lib\\Tavorin.exe",   // not the uninstaller
        home + "\\Uninstall.exe.bak",  // not its end
        home + "\\Uninstall.exe",      // the home holds no uninstaller
        "Q:\\no\\such\\Uninstall.exe", // no folder
    };
    auto p = h.platform();
    for (const auto& value : values) {
        p.registry->deleteKey(Root::LocalMachine, kKey);
        if (value) p.registry->write(Root::LocalMachine, kKey, "UninstallString", *value);
        RecordingRemovalView view;
        Remover remover(p);
        EXPECT_EQ(remover.RemoveProgramFiles(view), Outcome::NoInstallation) << value.value_or("<none>");
        EXPECT_EQ(view.messages, std::vector<std::string>{uninstall::kMissingValueMessage});
        EXPECT_EQ(readBytes(h.home() / "notes.txt"), "the user's own");
        EXPECT_TRUE(p.registry->keyExists(Root::LocalMachine, kKey)) << "opened with creation allowed";
    }
    p.registry->deleteKey(Root::LocalMachine, kKey);
}

} // namespace
} // namespace tavorin::test
