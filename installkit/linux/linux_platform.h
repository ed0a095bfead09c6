#pragma once
// The Linux side of installkit: the registry as a folder of INI files, freedesktop launchers, the
// freedesktop trash, fontconfig's user font folder, mounted volumes and a POSIX sh clean-up script.
// Every folder comes from an Environment, so tests run the real services inside a scratch home.

#include "installkit/platform.h"

#include <sys/types.h>

namespace tavorin::installkit::linuxos {

struct Environment {
    std::string home;                             // $HOME
    std::string configHome;                       // $XDG_CONFIG_HOME, else ~/.config
    std::string dataHome;                         // $XDG_DATA_HOME, else ~/.local/share
    std::string tempDir;                          // $TMPDIR, else /tmp
    std::string machineKeys;                      // the local-machine root of the registry
    std::string userKeys;                         // the current-user root of the registry
    std::string mountTable = "/proc/self/mounts"; // the mounted file systems

    // From the process's variables. The local-machine root is $TAVORIN_MACHINE_REGISTRY when set,
    // else /var/lib/tavorin/registry/HKEY_LOCAL_MACHINE for root and the user's config folder for
    // everyone else.
    static Environment fromProcess();
};

Platform makePlatform(const Environment& env);

std::unique_ptr<Registry> makeRegistry(const std::string& machineKeys, const std::string& userKeys);

// The user's Desktop folder as xdg-user-dirs records it ($XDG_CONFIG_HOME/user-dirs.dirs), else ~/Desktop.
std::string desktopFolder(const Environment& env);

// A launcher's file text: a Desktop Entry whose Exec runs target (quoted) and whose Path is workingDir.
std::string desktopEntry(const std::string& nameUtf8, const std::string& target,
                         const std::string& workingDir);

// Code page 1256 text as UTF-8 (the file names of launchers).
std::string utf8FromCp1256(std::string_view cp1256);

// A word for sh: the text between single quotes, each quote written as '\''.
std::string shellQuoted(std::string_view text);

// The clean-up script of the uninstaller whose process is pid.
std::string cleanUpScript(const std::string& uninstaller, const std::string& installDir,
                          const std::string& script, pid_t pid);

// Sends path to the freedesktop trash of env (the home trash, or the trash at the top of the path's
// own volume); empty when done, else the reason.
std::string moveToTrash(const Environment& env, const std::string& path);

} // namespace tavorin::installkit::linuxos
