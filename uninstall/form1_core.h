#pragma once
// The uninstaller's work without its window: the removal run that Confirm starts. The installed files go
// to the user's trash one by one, the shortcuts and the uninstall key are deleted, and a clean-up script
// started after the program ends removes the uninstaller itself and the emptied installation directory.

#include "installkit/platform.h"

#include <optional>
#include <string>

namespace tavorin::uninstall {

struct FixedNames {
    std::string productName = "tavorin"; // key names ignore letter case: the key setup writes as Tavorin
    // "کتابخانه ورتاسين" in code page 1256
    std::string persianTitle = "\x98\xCA\xC7\xC8\xCE\xC7\xE4\xE5 \xE6\xD1\xCA\xC7\xD3\xED\xE4";
    std::string programGroup = "barzand";
};

inline const char* const kUninstallKey = "Software\\Microsoft\\windows\\CurrentVersion\\uninstall\\";
inline const char* const kMissingValueMessage =
    "متاسفم تنظيمات مربوط به برنامه در رجيستري حذف شده ولذا برنامه قادر به ادامه كار نمي باشد";
inline const char* const kDoneMessage = "برنامه با موفقيت حذف شد";

// What the window shows during the run.
class RemovalView {
public:
    virtual ~RemovalView() = default;
    virtual void setBusy(bool busy) = 0; // the hourglass cursor
    // A message with one OK button, waited for; utf8 text.
    virtual void message(const std::string& text, bool warning) = 0;
};

enum class Outcome {
    NoInstallation,   // no usable UninstallString: the message shown, nothing touched
    Removed,          // the clean-up script runs once the program has ended
    ScriptNotStarted, // the files are gone, the clean-up could not be started (its error shown)
};

class Remover {
public:
    explicit Remover(installkit::Platform& platform) : platform_(platform) {}

    FixedNames names;

    // okClick: the whole removal. The program ends after it, whatever the outcome.
    Outcome RemoveProgramFiles(RemovalView& view);

    // The installation directory that UninstallString names (the key is opened with creation allowed).
    // Nothing unless the value ends in the separator and "Uninstall.exe" (letter case aside), is longer
    // than those 14 characters, and its folder holds the uninstaller: a damaged value must never send
    // another folder to the trash.
    std::optional<std::string> ReadInstallDir();
    void RecycleEntry(const std::string& path, RemovalView& view);
    void RemoveShortcutsAndKey();
    // Writes the clean-up script for the uninstaller's file E and starts it after the success message.
    Outcome SelfDelete(const std::string& uninstaller, const std::string& installDir, RemovalView& view);

    // The clean-up script's path of the last run (empty before).
    const std::string& scriptPath() const { return script_; }

private:
    std::string key() const { return kUninstallKey + names.productName; }
    installkit::Platform& platform_;
    std::string script_;
};

} // namespace tavorin::uninstall
