/*
 * Runs the removal against a scratch home and checks what is left on disk, in the trash and in the
 * registry. Full runs first install a small disc with setup's own engine, then let Remover work
 * with a view that records its messages. The clean-up script really runs as a separate process, so
 * those tests give it a child process to wait for, reap that child and then wait for the script to
 * delete itself.
 */
#include "uninstall/form1_core.h"
#include "uninstall/test_view.h"

#include "setup/test_disc.h"

#include <gtest/gtest.h>

#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program; startSleeper passes the environment on to its
// child.
extern char** environ;

namespace tavorin::test {
namespace {

namespace fs = std::filesystem;
using installkit::Root;
using uninstall::Outcome;
using uninstall::Remover;

// Spelled as setup writes it, while Remover's own name for the key is in small letters. The tests
// thus also rely on key names ignoring case.
const std::string kKey = std::string(uninstall::kUninstallKey) + "Tavorin";
const std::string kLauncher = "کتابخانه ورتاسين.desktop";

// Installs the small disc with setup's engine into target (with a subfolder), and a hidden file of the
// reader's own in it.
void install(ScratchHome& h, installkit::Platform& p, const std::string& target) {
    // The additions give the removal a nested folder and a Qt runtime to deal with, beyond what
    // the small disc holds.
    auto files = smallDisc();
    files["CAB/help/sub/page.htm"] = "<p>deep</p>";
    files["CAB/qt/libexec/QtWebEngineProcess"] = kElfHead;
    files["CAB/qt/lib/libQt6Core.so.6"] = kElfHead;
    setup::Installer engine(p, writeDisc(h, files).string());
    RecordingView view;
    engine.run(target, view);
    std::ofstream(target + "/.settings") << "written by the reader";
    // It lies in the same group folder as the installed launcher, so that folder is not empty
    // after the removal and has to stay.
    h.write("home/.local/share/applications/Barzand/other.desktop", "[Desktop Entry]\n"); // another program's
}

std::vector<std::string> trashedPaths(const ScratchHome& h) {
    std::vector<std::string> out;
    const fs::path info = h.home() / ".local/share/Trash/info";
    // No info folder means that nothing was trashed yet, which is an answer and not an error.
    if (!fs::is_directory(info)) return out;
    for (const auto& e : fs::directory_iterator(info)) {
        const std::string text = readBytes(e.path());
        // Each info file names the original place in a line "Path=..."; the 5 skips that prefix
        // and the text runs to the end of the line. The path stays percent-encoded.
        const size_t at = text.find("Path=");
        out.push_back(text.substr(at + 5, text.find('\n', at) - at - 5));
    }
    // A directory is listed in no fixed order, so the paths are sorted to make them comparable.
    std::sort(out.begin(), out.end());
    return out;
}

// The script's wait is for the uninstaller's process: here a short-lived child stands for it.
class ShortLivedUninstaller : public installkit::CleanUp {
public:
    // Takes over the platform's real clean-up object and forwards to it, except for the script
    // text and the change of directory.
    ShortLivedUninstaller(std::unique_ptr<installkit::CleanUp> real, pid_t pid)
        : real_(std::move(real)), pid_(pid) {}
    std::string uniqueTempFile(const std::string& d, std::string_view p) override {
        return real_->uniqueTempFile(d, p);
    }
    std::string scriptPathFor(const std::string& u) override { return real_->scriptPathFor(u); }
    std::string scriptText(const std::string& e, const std::string& d, const std::string& b) override {
        // The script gets the child's process id. With the id of the test process it would wait
        // for the test itself to end.
        return installkit::linuxos::cleanUpScript(e, d, b, pid_);
    }
    void writeScript(const std::string& b, const std::string& t) override { real_->writeScript(b, t); }
    // The test process keeps its working directory; the script finds its folders by their full paths.
    std::string enterDirectory(const std::string&) override { return ""; }
    bool startHidden(const std::string& b) override { return real_->startHidden(b); }

private:
    std::unique_ptr<installkit::CleanUp> real_;
    pid_t pid_;
};

pid_t startSleeper(const char* seconds) {
    pid_t pid = 0;
    // The list must end in a null pointer. posix_spawnp finds the program through PATH and wants
    // non-const strings, hence the cast below.
    const char* argv[] = {"sleep", seconds, nullptr};
    posix_spawnp(&pid, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ);
    return pid;
}

TEST(RemoveProgramFiles, TrashesTheInstallationAndTheScriptRemovesTheRestOnceTheUninstallerEnded) {
    ScratchHome h("tmp dir 'x'");
    auto p = h.platform();
    // Blank, quotes and dollar sign all mean something to a shell, so a path not quoted properly
    // in the script would show up here.
    const std::string target = h.env().home + "/My 'Lib' $x/Tavorin";
    install(h, p, target);
    fs::rename(target + "/Uninstall.EXE", target + "/uNINSTALL.exe"); // any letter case is the uninstaller's
    // The Qt runtime goes too, also where something made it read-only.
    fs::permissions(target + "/qt/lib/libQt6Core.so.6", fs::perms(0444));
    // 0555 lets the folder be read and entered but not changed, so an ordinary user could not take
    // its files out one by one.
    fs::permissions(target + "/qt/libexec", fs::perms(0555));
    const pid_t uninstaller = startSleeper("1");
    // The real object is moved into the wrapper before the wrapper is assigned, so it lives on
    // inside it.
    p.cleanUp = std::make_unique<ShortLivedUninstaller>(std::move(p.cleanUp), uninstaller);

    RecordingRemovalView view;
    Remover remover(p);
    EXPECT_EQ(remover.RemoveProgramFiles(view), Outcome::Removed);
    EXPECT_EQ(view.messages, std::vector<std::string>{uninstall::kDoneMessage});
    EXPECT_EQ(view.maxBusy, 1);

    // Every entry but the uninstaller is in the trash, with where it came from; a folder went whole.
    const std::string encoded = h.env().home + "/My%20'Lib'%20%24x/Tavorin";
    // The blanks appear as %20 and the dollar sign as %24, while the quotes stay. Byte order puts
    // the dot first and capitals before small letters. The uninstaller is not in the list.
    EXPECT_EQ(trashedPaths(h),
              (std::vector<std::string>{encoded + "/.settings", encoded + "/INSTALL.CFG",
                                        encoded + "/Tavorin.EXE", encoded + "/data", encoded + "/effect",
                                        encoded + "/help", encoded + "/qt"}));
    // The nested files are found under the trashed folder's own name with their content unchanged.
    EXPECT_EQ(readBytes(h.home() / ".local/share/Trash/files/help/sub/page.htm"), "<p>deep</p>");
    EXPECT_EQ(readBytes(h.home() / ".local/share/Trash/files/qt/libexec/QtWebEngineProcess"), kElfHead);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(target))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"uNINSTALL.exe"});

    // The launchers and the key are gone; the group folder keeps the other program's launcher.
    EXPECT_FALSE(fs::exists(h.home() / "Desktop" / kLauncher));
    EXPECT_FALSE(fs::exists(h.home() / ".local/share/applications/Barzand" / kLauncher));
    EXPECT_TRUE(fs::exists(h.home() / ".local/share/applications/Barzand/other.desktop"));
    EXPECT_FALSE(p.registry->keyExists(Root::LocalMachine, kKey));

    // The script, in a temporary folder with a blank and a quote, waits for the uninstaller to end.
    const std::string script = remover.scriptPath();
    // rfind with position 0 tests for a prefix: the script lies directly in the temporary folder
    // and its name begins with uis.
    EXPECT_EQ(script.rfind(h.env().tempDir + "/uis", 0), 0u) << script;
    // Cuts the script's three-character ending and puts .tmp there, which gives the twin with the
    // same stem.
    EXPECT_TRUE(fs::exists(script.substr(0, script.size() - 3) + ".tmp"));
    EXPECT_TRUE(fs::exists(target + "/uNINSTALL.exe")) << "still running";
    // An ended child keeps its process id until its parent waits for it, so the test has to reap
    // it before the id is gone for the script.
    int status = 0;
    ::waitpid(uninstaller, &status, 0);
    // The script's own disappearance is the signal that it is done. The checks after it look at
    // once, so they need the script to delete itself last.
    EXPECT_TRUE(waitFor([&] { return !fs::exists(script); }, 10)) << "the script deletes itself";
    EXPECT_FALSE(fs::exists(target + "/uNINSTALL.exe"));
    EXPECT_FALSE(fs::exists(target)) << "the emptied folder is removed";
    // The parent folder was there for the installation alone, yet the clean-up goes no higher than
    // the installation directory.
    EXPECT_TRUE(fs::is_directory(h.env().home + "/My 'Lib' $x"));
    EXPECT_TRUE(fs::exists(script.substr(0, script.size() - 3) + ".tmp")) << "the empty .tmp twin stays";
}

TEST(RemoveProgramFiles, AValueThatNamesNoInstallationTouchesNothing) {
    ScratchHome h;
    h.write("home/notes.txt", "the user's own");
    h.write("home/Uninstall.exe.bak", "x");
    h.write("home/Lib/Tavorin.exe", "x");
    const std::string home = h.env().home;
    // The separator and "Uninstall.exe" are 1 + 13 = 14 characters. Each value breaks one
    // condition of ReadInstallDir, and several name the user's home, where a wrong acceptance
    // would trash the notes file.
    const std::optional<std::string> values[] = {
        std::nullopt,                  // no value
        "",                            // empty
        "/Uninstall.exe",              // 14 characters: no folder
        "Uninstall.exe",               // shorter still
        home + "/Lib/Tavorin.exe",     // not the uninstaller
        home + "/Uninstall.exe.bak",   // not its end
        home + "/Uninstall.exe",       // the home holds no uninstaller
        home + "\\Uninstall.exe",      // not this system's separator
        "/proc/no/such/Uninstall.exe", // no folder
    };
    for (const auto& value : values) {
        auto p = h.platform();
        // For the first entry the value is not written at all, which is a different case from the
        // empty string after it.
        if (value) p.registry->write(Root::LocalMachine, kKey, "UninstallString", *value);
        RecordingRemovalView view;
        Remover remover(p);
        EXPECT_EQ(remover.RemoveProgramFiles(view), Outcome::NoInstallation) << value.value_or("<none>");
        EXPECT_EQ(view.messages, std::vector<std::string>{uninstall::kMissingValueMessage});
        EXPECT_EQ(readBytes(h.home() / "notes.txt"), "the user's own");
        EXPECT_TRUE(trashedPaths(h).empty());
        // Reading the value creates the key, so it exists even in the case where none was written.
        EXPECT_TRUE(p.registry->keyExists(Root::LocalMachine, kKey)) << "opened with creation allowed";
        // Takes the key away again so that the next value does not start with this one's.
        p.registry->deleteKey(Root::LocalMachine, kKey);
    }
}

TEST(RemoveProgramFiles, AnEntryTheTrashRefusesIsReportedAndTheRunGoesOn) {
    ScratchHome h;
    auto p = h.platform();
    const std::string target = h.env().home + "/Tavorin";
    install(h, p, target);
    // A plain file in the place of the trash folder makes it impossible to create the folders in
    // it, so entries cannot be moved there.
    h.write("home/.local/share/Trash", "a file where the trash belongs");
    const pid_t uninstaller = startSleeper("0");
    p.cleanUp = std::make_unique<ShortLivedUninstaller>(std::move(p.cleanUp), uninstaller);
    RecordingRemovalView view;
    Remover remover(p);
    // Refused entries do not change the outcome: it says that the script was started, not that
    // every file is gone.
    EXPECT_EQ(remover.RemoveProgramFiles(view), Outcome::Removed);
    // At least one refusal and the closing success message; this also guards front() and back()
    // below.
    ASSERT_GE(view.messages.size(), 2u);
    EXPECT_NE(view.messages.front().find(target + "/"), std::string::npos) << view.messages.front();
    EXPECT_EQ(view.messages.back(), uninstall::kDoneMessage);
    EXPECT_TRUE(fs::exists(target + "/data/LibMain.dbf")) << "left where it was";
    // The key goes even though files were left behind, so the removal cannot be started again from
    // its value.
    EXPECT_FALSE(p.registry->keyExists(Root::LocalMachine, kKey));
    ::waitpid(uninstaller, nullptr, 0);
    EXPECT_TRUE(waitFor([&] { return !fs::exists(remover.scriptPath()); }, 10));
    EXPECT_TRUE(fs::is_directory(target)) << "not empty: the folder stays";
}

TEST(RemoveShortcutsAndKey, AnEmptyGroupFolderGoesOneWithASubfolderStaysAndMissingOnesAreSilent) {
    ScratchHome h;
    auto p = h.platform();
    p.registry->write(Root::LocalMachine, kKey, "UninstallString", "x");
    const fs::path group = h.home() / ".local/share/applications/Barzand";
    // The group folder holds this launcher and nothing else, so it is empty once the launcher is
    // deleted.
    h.write("home/.local/share/applications/Barzand/" + kLauncher, "[Desktop Entry]\n");
    Remover(p).RemoveShortcutsAndKey();
    EXPECT_FALSE(fs::exists(group));
    EXPECT_FALSE(p.registry->keyExists(Root::LocalMachine, kKey));
    // Now there is neither launcher nor key, and the group holds a subfolder. The second call has
    // to pass over the absent ones quietly and leave the folder.
    fs::create_directories(group / "sub");
    Remover(p).RemoveShortcutsAndKey();
    EXPECT_TRUE(fs::is_directory(group / "sub"));
}

class RefusingDirectory : public ShortLivedUninstaller {
public:
    using ShortLivedUninstaller::ShortLivedUninstaller;
    // A text returned here is the error; the empty string of the class above means success.
    std::string enterDirectory(const std::string&) override { return "Permission denied"; }
    bool startHidden(const std::string&) override {
        ++started;
        return true;
    }
    int started = 0;
};

TEST(SelfDelete, AWorkingDirectoryThatCannotBeSetShowsTheErrorAndStartsNoScript) {
    ScratchHome h;
    auto p = h.platform();
    // The platform owns the object, and the plain pointer is kept to read the counter later.
    // Process id 0 does no harm, since no script is to be started.
    auto* cleanUp = new RefusingDirectory(std::move(p.cleanUp), 0);
    p.cleanUp.reset(cleanUp);
    RecordingRemovalView view;
    const fs::path dir = h.home() / "Tavorin";
    h.write("home/Tavorin/Uninstall.EXE", "x");
    // Calls the last step directly, with no trash or registry work before it, so the one message
    // can come from this step alone.
    EXPECT_EQ(Remover(p).SelfDelete((dir / "Uninstall.EXE").string(), dir.string(), view),
              Outcome::ScriptNotStarted);
    // Exactly one message: the error is shown and the success message is not.
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_NE(view.messages[0].find("Permission denied"), std::string::npos);
    EXPECT_EQ(cleanUp->started, 0);
}

} // namespace
} // namespace tavorin::test
