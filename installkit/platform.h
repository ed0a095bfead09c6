#pragma once
// The operating-system services that setup and uninstall use, each behind an interface with one
// implementation per system (installkit/linux/, later installkit/windows/). Texts are single-byte
// strings: paths in the system's own file-name encoding (UTF-8 on Linux), the programs' fixed Persian
// texts in code page 1256.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavorin::installkit {

#ifdef _WIN32
inline constexpr char kSep = '\\';
#else
inline constexpr char kSep = '/';
#endif

// A refused system operation; what() is the message shown to the user (the operation, the path and
// the system's own error text).
class InstallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The system's own text for an error number ("No space left on device").
std::string systemErrorText(int error);

// ---- registry ------------------------------------------------------------------------------------
enum class Root { LocalMachine, CurrentUser };

// Keys are paths of names split at '\' and matched without regard to letter case; values are strings.
class Registry {
public:
    virtual ~Registry() = default;
    // The value, or nothing when the key or the value is missing (or cannot be read).
    virtual std::optional<std::string> read(Root root, std::string_view key, std::string_view name) = 0;
    virtual bool keyExists(Root root, std::string_view key) = 0;
    // Creates the key and its missing parents; an existing key is fine. Throws InstallError.
    virtual void createKey(Root root, std::string_view key) = 0;
    // Writes a value into the key, creating the key when missing. A value of the same name (letter
    // case aside) is replaced in place; new values follow the existing ones. Throws InstallError.
    virtual void write(Root root, std::string_view key, std::string_view name, std::string_view value) = 0;
    // Writes several values (name, value) as write() writes each in turn; a store that keeps a key in
    // one file rewrites it once.
    virtual void writeValues(Root root, std::string_view key,
                             const std::vector<std::pair<std::string, std::string>>& values) {
        for (const auto& [name, value] : values)
            write(root, key, name, value);
    }
    // Deletes the key with its values and subkeys; false when there was none.
    virtual bool deleteKey(Root root, std::string_view key) = 0;
};

// ---- files -----------------------------------------------------------------------------------------
struct DirEntry {
    std::string name;
    bool directory = false;
    bool hidden = false; // Linux: the name starts with '.'; Windows: the hidden attribute
    // Linux: not a regular file or folder (device, pipe, socket, folder link); Windows: the system
    // attribute, or a folder reached through a junction or link
    bool system = false;
    int64_t size = 0; // 0 for folders
};

class Files {
public:
    virtual ~Files() = default;
    // Every entry of a folder except "." and "..", in the order a disc lists them: by name (byte
    // order on Linux; on Windows letter case aside, as NTFS and CD file systems list them). Empty when
    // the folder cannot be listed.
    virtual std::vector<DirEntry> list(const std::string& dir) = 0;
    // A path written with Windows spelling (any letter case, '\' or '/') as the real path: each
    // component that exists is matched without regard to letter case (the exact spelling wins, then
    // the first in byte order); the rest keeps the spelling given. Windows: the path with '\' only.
    virtual std::string resolve(const std::string& path) = 0;
    // Sets the file's permission to run it (the copy carries no attributes over).
    virtual void makeExecutable(const std::string& path) = 0;
    // Clears attributes that could block deleting the file (read-only).
    virtual void clearAttributes(const std::string& path) = 0;

    // Anything is there, a link itself (also one that leads nowhere) included.
    virtual bool exists(const std::string& path) = 0;
    // A regular file; a folder. A link counts as what it leads to.
    virtual bool isFile(const std::string& path) = 0;
    virtual bool isDirectory(const std::string& path) = 0;
    // The folder with its missing parents; true when it is a folder afterwards.
    virtual bool createDirectories(const std::string& path) = 0;
    // One level; true when it is a folder afterwards.
    virtual bool createDirectory(const std::string& path) = 0;
    // All bytes of source into destination, created or replaced. A copy that fails leaves no
    // destination behind. Throws InstallError naming the file and the system's reason. No attributes
    // are carried over; on Linux a new copy of a program (an ELF file or a script) may be run.
    virtual void copyFile(const std::string& source, const std::string& destination) = 0;
    // Deletes a file (a link itself, never what it leads to); empty when done, else the system's
    // error text.
    virtual std::string removeFile(const std::string& path) = 0;
    // Renames a file within its volume; empty when done, else the system's error text.
    virtual std::string rename(const std::string& from, const std::string& to) = 0;
    // Removes a folder when it is empty; false otherwise.
    virtual bool removeDirectory(const std::string& path) = 0;
    // The whole content of a regular file of at most limit bytes; nothing for anything else (no file
    // there, a folder, a device, a longer file) or when it cannot be read.
    virtual std::optional<std::string> readFile(const std::string& path, std::size_t limit) = 0;
    // Creates or replaces the file with bytes; false when that fails.
    virtual bool writeFile(const std::string& path, std::string_view bytes) = 0;
};

// The folder part of a path: everything before its last separator ('/' or, on Windows, also '\');
// empty when there is none.
std::string parentFolder(const std::string& path);

// The path with the extension of its last component (from its last dot) replaced by extension, or with
// extension added when it has none.
std::string withExtension(const std::string& path, std::string_view extension);

// ---- folders -----------------------------------------------------------------------------------
struct ShellFolders {
    std::string desktop;  // the user's Desktop folder
    std::string programs; // the Start menu's programs folder ("Start Menu\programs")
};

class Folders {
public:
    virtual ~Folders() = default;
    virtual std::string windowsDirectory() = 0;
    // Where shared system files go; majorVersion as platformMajorVersion gives it.
    virtual std::string systemDirectory(int majorVersion) = 0;
    virtual std::string fontsDirectory() = 0;
    virtual std::string tempDirectory() = 0; // no trailing separator
    // Default parent of the installation folder ("C:\" on Windows, the home folder and '/' on Linux),
    // and the folder the folder chooser falls back to.
    virtual std::string defaultInstallParent() = 0;
    // Throws InstallError when the folders cannot be found.
    virtual ShellFolders shellFolders() = 0;
    // The system's major version (GetVersion's low byte on Windows, the kernel's major on Linux).
    virtual int platformMajorVersion() = 0;
};

// ---- volumes -------------------------------------------------------------------------------------
struct Volume {
    std::string root; // mount point ("/", "/home") or drive root ("D:\")
};

class Volumes {
public:
    virtual ~Volumes() = default;
    virtual std::vector<Volume> list() = 0;
    // Bytes free for this user and the whole size of the volume that holds path (the nearest folder
    // of it that exists); -1 when it cannot be queried.
    virtual int64_t freeSpace(const std::string& path) = 0;
    virtual int64_t totalSize(const std::string& path) = 0;
};

// ---- shell -----------------------------------------------------------------------------------------
class Shell {
public:
    virtual ~Shell() = default;
    // The shortcut's file name for a title in code page 1256 ("title.lnk", "title.desktop").
    virtual std::string shortcutFileName(std::string_view titleCp1256) = 0;
    // Saves a shortcut that starts target in workingDir. Throws InstallError.
    virtual void saveShortcut(const std::string& linkPath, const std::string& target,
                              const std::string& workingDir, std::string_view titleCp1256) = 0;
    // Starts a program with its folder as working directory, not waiting for it; false when it
    // cannot be started.
    virtual bool startProgram(const std::string& file, const std::string& workingDir) = 0;
    // Loads a library, calls its "DllRegisterServer" when it has one, unloads it. A file that does not
    // load or has no such entry is passed over.
    virtual void registerServer(const std::string& path) = 0;
    // Sends a file or a whole folder to the user's trash, from where it can be restored. Empty when
    // done, else the reason.
    virtual std::string moveToTrash(const std::string& path) = 0;
};

// ---- clean-up script ---------------------------------------------------------------------------------
class CleanUp {
public:
    virtual ~CleanUp() = default;
    // A new, empty file in dir named prefix + a number + ".tmp", made so that no other file can be
    // taken for it. Throws InstallError.
    virtual std::string uniqueTempFile(const std::string& dir, std::string_view prefix) = 0;
    // The file name of the clean-up script beside the unique file ("uisNNNN.bat", "uisNNNN.sh").
    virtual std::string scriptPathFor(const std::string& uniqueFile) = 0;
    // The script that removes uninstaller (waiting until its process has ended), then the folder
    // installDir when it is empty, then itself.
    virtual std::string scriptText(const std::string& uninstaller, const std::string& installDir,
                                   const std::string& script) = 0;
    // Writes the script as a new file. Throws InstallError.
    virtual void writeScript(const std::string& script, const std::string& text) = 0;
    // Makes dir the working directory; the system's error text when it cannot, else empty.
    virtual std::string enterDirectory(const std::string& dir) = 0;
    // Starts the script hidden and detached in the working directory; false when it cannot start.
    virtual bool startHidden(const std::string& script) = 0;
};

// The services of one system, owned together.
struct Platform {
    std::unique_ptr<Registry> registry;
    std::unique_ptr<Files> files;
    std::unique_ptr<Folders> folders;
    std::unique_ptr<Volumes> volumes;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<CleanUp> cleanUp;
};

// This system's services, found from the process's environment.
Platform systemPlatform();

} // namespace tavorin::installkit
