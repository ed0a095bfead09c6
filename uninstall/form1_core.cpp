/*
 * Removes an installed program in a fixed order. RemoveProgramFiles finds the folder through the
 * registry, moves its entries to the trash, deletes the shortcuts and the registry key, and leaves
 * the uninstaller and the folder to a script started last. An entry the trash refuses is reported
 * and the run goes on, while a failure around the script ends it with ScriptNotStarted.
 */
#include "uninstall/form1_core.h"

namespace tavorin::uninstall {

namespace {
std::string upper(std::string s) {
    // Changes ASCII letters only; other bytes of a name stay as they are.
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}
const std::string kUninstallerName = "UNINSTALL.EXE";
} // namespace

std::optional<std::string> Remover::ReadInstallDir() {
    std::optional<std::string> value;
    try {
        platform_.registry->createKey(installkit::Root::LocalMachine, key());
        value = platform_.registry->read(installkit::Root::LocalMachine, key(), "UninstallString");
    } catch (const installkit::InstallError&) {
        return std::nullopt;
    }
    const std::string tail = std::string(1, installkit::kSep) + kUninstallerName;
    // The length test comes first, so the subtraction cannot wrap and the folder is never empty.
    // With a backslash as separator, C:\App\UNINSTALL.EXE has 20 characters and a tail of 14,
    // which leaves C:\App.
    if (!value || value->size() <= tail.size() || upper(value->substr(value->size() - tail.size())) != tail)
        return std::nullopt;
    const std::string dir = value->substr(0, value->size() - tail.size());
    if (!platform_.files->isFile(platform_.files->resolve(dir + tail))) return std::nullopt;
    return dir;
}

void Remover::RecycleEntry(const std::string& path, RemovalView& view) {
    view.setBusy(true);
    const std::string refused = platform_.shell->moveToTrash(path);
    // Ends the busy state before a refusal is shown, so the message does not appear under the wait
    // cursor.
    view.setBusy(false);
    // The trash's refusal is shown the way the system reports it; the run goes on.
    if (!refused.empty()) view.message("Cannot move \"" + path + "\" to the trash: " + refused, true);
}

void Remover::RemoveShortcutsAndKey() {
    installkit::Files& files = *platform_.files;
    try {
        const installkit::ShellFolders folders = platform_.folders->shellFolders();
        const std::string link = platform_.shell->shortcutFileName(names.persianTitle);
        // Plain deletions: a missing shortcut or group folder is no failure.
        files.removeFile(folders.desktop + installkit::kSep + link);
        const std::string group = files.resolve(folders.programs + installkit::kSep + names.programGroup);
        // The link goes before the group is listed, so it does not count as a file that keeps the
        // group.
        files.removeFile(group + installkit::kSep + link);
        bool holdsFiles = false;
        for (const installkit::DirEntry& e : files.list(group))
            holdsFiles = holdsFiles || e.size != 0;
        // Removing fails, silently, while subfolders remain (their size reads 0).
        if (!holdsFiles) files.removeDirectory(group);
    } catch (const installkit::InstallError&) {
        // no shell folders: no shortcuts to remove
    }
    // Stands outside the try block, so the key is deleted even when the shell folders cannot be
    // read.
    platform_.registry->deleteKey(installkit::Root::LocalMachine, key());
}

Outcome Remover::SelfDelete(const std::string& uninstaller, const std::string& installDir,
                            RemovalView& view) {
    const std::string temp = platform_.folders->tempDirectory();
    try {
        const std::string unique = platform_.cleanUp->uniqueTempFile(temp, "uis");
        script_ = platform_.cleanUp->scriptPathFor(unique);
        platform_.files->clearAttributes(uninstaller);
        platform_.cleanUp->writeScript(script_,
                                       platform_.cleanUp->scriptText(uninstaller, installDir, script_));
    } catch (const installkit::InstallError& e) {
        view.message(e.what(), true);
        return Outcome::ScriptNotStarted;
    }
    // Moves the process to the temp directory, since Windows does not delete a directory that is
    // some process's current one.
    const std::string refused = platform_.cleanUp->enterDirectory(temp);
    if (!refused.empty()) {
        view.message("Cannot enter \"" + temp + "\": " + refused, true);
        return Outcome::ScriptNotStarted;
    }
    // Shown before the script starts: a view that waits for the user here also holds the script
    // back until then.
    view.message(kDoneMessage, false);
    if (!platform_.cleanUp->startHidden(script_)) return Outcome::ScriptNotStarted;
    return Outcome::Removed;
}

Outcome Remover::RemoveProgramFiles(RemovalView& view) {
    names = FixedNames{};
    const auto dir = ReadInstallDir();
    if (!dir) {
        view.message(kMissingValueMessage, false);
        return Outcome::NoInstallation;
    }
    // Compared in upper case, so the uninstaller is spared however its name is spelled.
    for (const installkit::DirEntry& e : platform_.files->list(*dir))
        if (upper(e.name) != kUninstallerName) RecycleEntry(*dir + installkit::kSep + e.name, view);
    RemoveShortcutsAndKey();
    return SelfDelete(platform_.files->resolve(*dir + installkit::kSep + "uninstall.exe"), *dir, view);
}

} // namespace tavorin::uninstall
