/*
 * Carries out the installer's file, folder, drive and clean-up work through the ANSI side of the
 * Win32 API, so paths are byte strings in the system's ANSI code page. systemPlatform calls
 * makePlatform, which puts one implementation of each interface into a Platform. Depending on the
 * method, a failure is thrown as InstallError, returned as a non-empty error text, or shown by
 * false, nullopt or -1. For the clean-up, uniqueTempFile reserves a name, scriptPathFor derives
 * the batch file's path from it, and writeScript must store the text before startHidden can run
 * it.
 */
#include "installkit/windows/windows_platform.h"

#include <algorithm>
#include <optional>
#include <windows.h>

namespace tavorin::installkit {

// Looks the code up in the system's message table and falls back to "error N" when there is no
// text for it. The trailing line break, blanks and full stop are cut so that the text can stand
// inside a longer message: "Access is denied.\r\n" becomes "Access is denied".
std::string systemErrorText(int error) {
    char* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in the pointer
    // passed as the buffer, hence the cast; LocalFree must release it. IGNORE_INSERTS keeps marks
    // such as %1 as they are, since no arguments are given to fill them.
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, DWORD(error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string out = n && text ? std::string(text, n) : "error " + std::to_string(error);
    if (text) LocalFree(text);
    while (!out.empty() &&
           (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    return out;
}

namespace win32 {

// Asks for the length first, then converts into a string of just that size. The length is passed
// explicitly, so the view needs no terminator and none is counted in the result. Empty input
// returns early because the API treats a length of zero as an error.
std::wstring wideFromAnsi(std::string_view ansi) {
    if (ansi.empty()) return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), nullptr, 0);
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), out.data(), n);
    return out;
}

// The reverse of wideFromAnsi, in the same two steps. A character the ANSI code page lacks is
// replaced without notice, as no flag is asked for; oemExactly shows the way to detect such a
// loss.
std::string ansiFromWide(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

namespace {

// Call this directly after the API call that failed: a later call may overwrite the thread's last
// error.
std::string lastErrorText() {
    return systemErrorText(int(GetLastError()));
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// Lets callers append "\\name" without doubling the separator. "C:\T\\" becomes "C:\T", while
// "C:\" keeps its backslash, because "C:" alone means the current directory of that drive. A lone
// "\" stays too.
std::string withoutTrailingSeparator(std::string p) {
    while (p.size() > 1 && isSeparator(p.back()) && !(p.size() == 3 && p[1] == ':'))
        p.pop_back();
    return p;
}

// Changes ASCII letters only and ignores the locale; bytes from 0x80 up pass through unchanged.
char upper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Names in the order NTFS and CD file systems list them: letter case aside, then byte order.
bool listedBefore(const std::string& a, const std::string& b) {
    // Compared as unsigned: where char is signed, bytes from 0x80 up would otherwise sort before
    // the ASCII letters.
    const auto less = [](char x, char y) { return (unsigned char)upper(x) < (unsigned char)upper(y); };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), less)) return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), less)) return false;
    // Names that differ in letter case alone are ordered by their bytes, so "README" comes before
    // "readme" and the order does not depend on how the sort met them.
    return a < b;
}

DWORD attributes(const std::string& path) {
    return GetFileAttributesA(path.c_str());
}

// A handle closed when it goes.
class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }
    // Marks the handle invalid afterwards, so the destructor does not close it a second time. The
    // result matters after writing, as a failed close is treated as a failed write; closing an
    // invalid handle counts as success.
    bool close() {
        const bool ok = !valid() || CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE h_;
};

// Repeats until everything is written, because WriteFile takes a 32-bit count and may write less
// than asked. Chunks hold at most 1 GiB, so 2.5 GiB takes at least three calls. A call that writes
// nothing ends the loop as a failure instead of repeating for ever.
bool writeAll(HANDLE h, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<size_t>(bytes.size(), 1u << 30));
        if (!WriteFile(h, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// ---- files -----------------------------------------------------------------------------------------
class Win32Files final : public Files {
public:
    // A folder that cannot be opened gives the same empty list as one without entries. Subfolders
    // are listed but not entered, and their size is left unset.
    std::vector<DirEntry> list(const std::string& dir) override {
        std::vector<DirEntry> out;
        WIN32_FIND_DATAA found;
        const std::string pattern = withoutTrailingSeparator(dir) + "\\*.*";
        HANDLE h = FindFirstFileA(pattern.c_str(), &found);
        if (h == INVALID_HANDLE_VALUE) return out;
        do {
            DirEntry e;
            e.name = found.cFileName;
            if (e.name == "." || e.name == "..") continue;
            const DWORD a = found.dwFileAttributes;
            e.directory = a & FILE_ATTRIBUTE_DIRECTORY;
            e.hidden = a & FILE_ATTRIBUTE_HIDDEN;
            // A folder reached through a junction or link could lead back up the tree.
            e.system = (a & FILE_ATTRIBUTE_SYSTEM) || (e.directory && (a & FILE_ATTRIBUTE_REPARSE_POINT));
            // The size arrives in two 32-bit halves. For 5 GiB the high half is 1 and the low half
            // 1073741824, giving 4294967296 + 1073741824 = 5368709120.
            if (!e.directory) e.size = int64_t(uint64_t(found.nFileSizeHigh) << 32 | found.nFileSizeLow);
            out.push_back(std::move(e));
        } while (FindNextFileA(h, &found));
        FindClose(h);
        std::sort(out.begin(), out.end(),
                  [](const DirEntry& a, const DirEntry& b) { return listedBefore(a.name, b.name); });
        return out;
    }

    // Windows file names ignore letter case already.
    std::string resolve(const std::string& path) override {
        std::string out = path;
        std::replace(out.begin(), out.end(), '/', '\\');
        return out;
    }

    // A program runs by its name's extension: nothing to set.
    void makeExecutable(const std::string&) override {}

    // Replaces the whole attribute set, which also drops read-only; DeleteFileA refuses a file
    // that has it.
    void clearAttributes(const std::string& path) override {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }

    bool exists(const std::string& path) override { return attributes(path) != INVALID_FILE_ATTRIBUTES; }
    bool isFile(const std::string& path) override {
        const DWORD a = attributes(path);
        return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
    }
    bool isDirectory(const std::string& path) override {
        const DWORD a = attributes(path);
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
    }

    // Creates the missing levels from the top down, as CreateDirectoryA makes only the last one.
    // For "C:\A\B" the search starts at index 3, finds the separator at 4 and creates "C:\A", then
    // "C:\A\B" after the loop. Single results are ignored, since an existing level also reports
    // failure; the closing isDirectory decides.
    bool createDirectories(const std::string& given) override {
        const std::string path = withoutTrailingSeparator(resolve(given));
        // Every level below the root: "C:\", "\\server\share\" and a leading "\" are no folders to make.
        size_t from = 0;
        if (path.size() >= 2 && path[1] == ':') from = 3;
        if (path.rfind("\\\\", 0) == 0) {
            from = path.find('\\', 2);
            from = from == std::string::npos ? path.size() : path.find('\\', from + 1);
            if (from == std::string::npos) from = path.size();
        }
        // The test skips a leading backslash and the second of two adjacent ones, neither of which
        // ends a new folder name.
        for (size_t sep = path.find('\\', from); sep != std::string::npos; sep = path.find('\\', sep + 1))
            if (sep > 0 && path[sep - 1] != '\\') CreateDirectoryA(path.substr(0, sep).c_str(), nullptr);
        CreateDirectoryA(path.c_str(), nullptr);
        return isDirectory(path);
    }

    bool createDirectory(const std::string& path) override {
        CreateDirectoryA(path.c_str(), nullptr);
        return isDirectory(path);
    }

    // Copies in blocks of 1 MiB and replaces an existing destination. Only the contents are
    // carried over: the new file gets normal attributes and its own times.
    void copyFile(const std::string& source, const std::string& destination) override {
        Handle in(CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!in.valid()) throw InstallError("Cannot read \"" + source + "\": " + lastErrorText());
        // Share mode 0 keeps others from opening the destination while it is incomplete.
        Handle out(CreateFileA(destination.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!out.valid()) throw InstallError("Cannot create \"" + destination + "\": " + lastErrorText());
        std::string buffer(size_t(1) << 20, '\0');
        DWORD error = 0;
        for (;;) {
            DWORD n = 0;
            if (!ReadFile(in.get(), buffer.data(), DWORD(buffer.size()), &n, nullptr)) {
                error = GetLastError();
                break;
            }
            if (n == 0) break;
            if (!writeAll(out.get(), std::string_view(buffer.data(), n))) {
                error = GetLastError();
                break;
            }
        }
        // close stands first in the condition so that it runs even after an error: the file was
        // opened without sharing, and DeleteFileA below would fail while the handle is open. An
        // earlier error is kept over one from closing.
        if (!out.close() && !error) error = GetLastError();
        if (error) {
            // A half-copied file must not stay: a later run keeps existing files and would never mend it.
            DeleteFileA(destination.c_str());
            throw InstallError("Cannot copy \"" + source + "\" to \"" + destination +
                               "\": " + systemErrorText(int(error)));
        }
    }

    // An empty string means success here, in rename and in enterDirectory; otherwise the result is
    // the system's error text.
    std::string removeFile(const std::string& path) override {
        return DeleteFileA(path.c_str()) ? std::string() : lastErrorText();
    }
    // MoveFileA does not replace an existing file, so a taken target name comes back as an error
    // text.
    std::string rename(const std::string& from, const std::string& to) override {
        return MoveFileA(from.c_str(), to.c_str()) ? std::string() : lastErrorText();
    }
    // Removes an empty directory only.
    bool removeDirectory(const std::string& path) override { return RemoveDirectoryA(path.c_str()); }

    std::optional<std::string> readFile(const std::string& path, std::size_t limit) override {
        if (!isFile(path)) return std::nullopt;
        Handle in(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        // Only a file on a disk: a device or a pipe of that name is no file to read to its end.
        if (!in.valid() || GetFileType(in.get()) != FILE_TYPE_DISK) return std::nullopt;
        std::string out;
        char buffer[65536];
        for (;;) {
            DWORD n = 0;
            if (!ReadFile(in.get(), buffer, sizeof buffer, &n, nullptr)) return std::nullopt;
            if (n == 0) return out;
            // Checked before appending, so no more than limit bytes are ever kept. A file of
            // exactly limit bytes is returned; one byte more gives nullopt, not a shortened text.
            if (out.size() + n > limit) return std::nullopt;
            out.append(buffer, n);
        }
    }

    bool writeFile(const std::string& path, std::string_view bytes) override {
        Handle out(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
        if (!out.valid()) return false;
        const bool written = writeAll(out.get(), bytes);
        // close comes first so that the handle is closed here even when writing failed. After
        // false the file may exist with only part of the bytes.
        return out.close() && written;
    }
};

// ---- folders -----------------------------------------------------------------------------------
const char* const kShellFoldersKey = "Software\\Microsoft\\windows\\CurrentVersion\\Explorer\\Shell Folders";

class Win32Folders final : public Folders {
public:
    std::string windowsDirectory() override {
        char buffer[MAX_PATH + 1] = {};
        const UINT n = GetWindowsDirectoryA(buffer, sizeof buffer);
        // When the buffer is too small the API returns the size it needs instead of the length, so
        // a result that does not fit selects the fallback, just like zero.
        return n > 0 && n < sizeof buffer ? withoutTrailingSeparator(buffer) : "C:\\Windows";
    }
    std::string systemDirectory(int majorVersion) override {
        return windowsDirectory() + (majorVersion <= 4 ? "\\System" : "\\System32");
    }
    std::string fontsDirectory() override { return windowsDirectory() + "\\Fonts"; }
    std::string tempDirectory() override {
        char buffer[MAX_PATH + 1] = {};
        const DWORD n = GetTempPathA(sizeof buffer, buffer);
        return n > 0 && n < sizeof buffer ? withoutTrailingSeparator(buffer) : windowsDirectory() + "\\Temp";
    }
    // The root of the Windows drive: "C:\" on a usual system.
    std::string defaultInstallParent() override { return windowsDirectory().substr(0, 1) + ":\\"; }
    // Reads the current user's folders from the registry and appends "\programs" to the Start Menu
    // path. There is no fallback: if either value is missing or empty, InstallError is thrown.
    ShellFolders shellFolders() override {
        const auto desktop = registry_->read(Root::CurrentUser, kShellFoldersKey, "Desktop");
        const auto startMenu = registry_->read(Root::CurrentUser, kShellFoldersKey, "Start Menu");
        if (!desktop || desktop->empty() || !startMenu || startMenu->empty())
            throw InstallError(
                std::string("The Desktop and Start Menu folders are not recorded in HKEY_CURRENT_USER\\") +
                kShellFoldersKey);
        return {withoutTrailingSeparator(*desktop), withoutTrailingSeparator(*startMenu) + "\\programs"};
    }
    // GetVersion holds the major version in the lowest byte and the minor one in the byte above
    // it.
    int platformMajorVersion() override { return int(LOBYTE(LOWORD(GetVersion()))); }

private:
    // Separate from the Registry object in Platform, though both reach the same system registry.
    std::unique_ptr<Registry> registry_ = makeRegistry();
};

// ---- volumes -------------------------------------------------------------------------------------
class Drives final : public Volumes {
public:
    std::vector<Volume> list() override {
        std::vector<Volume> out;
        const DWORD mask = GetLogicalDrives();
        // Bit 0 stands for A: and bit 25 for Z:. A mask of binary 1100 has bits 2 and 3 set and
        // gives "C:\" and "D:\".
        for (int i = 0; i < 26; ++i)
            if (mask & (DWORD(1) << i)) out.push_back({std::string(1, char('A' + i)) + ":\\"});
        return out;
    }
    int64_t freeSpace(const std::string& path) override { return diskFree(driveNumber(path)); }
    int64_t totalSize(const std::string& path) override { return diskSize(driveNumber(path)); }
};

// ---- clean-up batch file -----------------------------------------------------------------------------
class BatchCleanUp final : public CleanUp {
public:
    // With 0 as its number, GetTempFileNameA picks an unused name and creates an empty file to
    // reserve it. If the ".bat" name beside it is taken, the next round reserves another, up to
    // 100 times. The caller owns the returned file.
    std::string uniqueTempFile(const std::string& dir, std::string_view prefix) override {
        // The batch file's name beside the unique file must be free too, so that it is never written
        // through another's file; an earlier unique file stays, as every unique file does.
        for (int attempt = 0; attempt < 100; ++attempt) {
            char buffer[MAX_PATH + 1] = {};
            if (!GetTempFileNameA(dir.c_str(), std::string(prefix).c_str(), 0, buffer))
                throw InstallError("Cannot create a file in " + dir + ": " + lastErrorText());
            if (attributes(scriptPathFor(buffer)) == INVALID_FILE_ATTRIBUTES) return buffer;
        }
        throw InstallError("Cannot create a file in " + dir + ": every name is taken");
    }

    std::string scriptPathFor(const std::string& unique) override { return withExtension(unique, ".bat"); }

    // Each path is converted on its own, as the command interpreter reads a batch file in the OEM
    // code page while the paths here are ANSI.
    std::string scriptText(const std::string& uninstaller, const std::string& installDir,
                           const std::string& script) override {
        return batchFileText(commandInterpreterPath(uninstaller), commandInterpreterPath(installDir),
                             commandInterpreterPath(script));
    }

    void writeScript(const std::string& script, const std::string& text) override {
        // CREATE_NEW fails if the file already exists, so a batch file that appeared since
        // uniqueTempFile looked is not overwritten.
        Handle out(CreateFileA(script.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
        if (!out.valid()) throw InstallError("Cannot write " + script + ": " + lastErrorText());
        if (!writeAll(out.get(), text) || !out.close()) {
            const std::string why = lastErrorText();
            DeleteFileA(script.c_str());
            throw InstallError("Cannot write " + script + ": " + why);
        }
    }

    std::string enterDirectory(const std::string& dir) override {
        return SetCurrentDirectoryA(dir.c_str()) ? std::string() : lastErrorText();
    }

    // Quoted: the temporary folder's path may hold blanks.
    bool startHidden(const std::string& script) override {
        // WinExec reports success by a value above 31. It returns without waiting for the script
        // to finish.
        return WinExec(("\"" + script + "\"").c_str(), SW_HIDE) > 31;
    }
};

} // namespace

namespace {
// The text in the OEM code page when every character has its own byte there; nothing otherwise (a '?'
// put for a missing one would be a wildcard to del).
std::optional<std::string> oemExactly(const std::string& ansi) {
    const std::wstring wide = wideFromAnsi(ansi);
    BOOL lossy = FALSE;
    // The first call measures and also reports through lossy whether a character had to be
    // replaced. Without NO_BEST_FIT_CHARS a look-alike letter could be put in unreported, and the
    // path would then name another file. Empty text gives a length of 0 and so nullopt.
    const int n = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), int(wide.size()), nullptr,
                                      0, nullptr, &lossy);
    if (lossy || n <= 0) return std::nullopt;
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), int(wide.size()), out.data(), n, nullptr,
                        &lossy);
    return out;
}

// The short (8.3) form of a path whose last component may not exist yet (the batch file itself).
std::string shortForm(const std::string& path) {
    char buffer[MAX_PATH * 4];
    DWORD n = GetShortPathNameA(path.c_str(), buffer, sizeof buffer);
    if (n > 0 && n < sizeof buffer) return std::string(buffer, n);
    const size_t sep = path.find_last_of('\\');
    if (sep == std::string::npos) return path;
    n = GetShortPathNameA(path.substr(0, sep).c_str(), buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer) return path;
    return std::string(buffer, n) + path.substr(sep);
}

bool ascii(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}
} // namespace

// Goes from the plainest form to the last resort: pure ASCII is returned as it is, then the exact
// OEM form is tried, then the OEM form of the short path. If none fits, the ANSI bytes are
// returned unchanged.
std::string commandInterpreterPath(const std::string& path) {
    if (ascii(path)) return path;
    if (auto oem = oemExactly(path)) return *oem;
    if (auto oem = oemExactly(shortForm(path))) return *oem;
    return path;
}

// Numbers drives from 1 for A:, so "d:\x" gives 68 - 64 = 4. Only the first character is looked
// at, so the path must begin with its drive letter. An empty path gives -64, and a network path
// gives 92 - 64 = 28; driveSpace rejects both.
int driveNumber(std::string_view path) {
    return path.empty() ? -64 : int(static_cast<unsigned char>(upper(path[0]))) - 64;
}

namespace {
// Drive 0 asks about the current directory's drive, and 1 to 26 are A: to Z:; 3 gives 'A' + 3 - 1
// = 'C'. The outputs hold values only when the result is true.
bool driveSpace(int drive, ULARGE_INTEGER& freeToCaller, ULARGE_INTEGER& total) {
    if (drive < 0 || drive > 26) return false;
    const std::string root = std::string(1, char('A' + drive - 1)) + ":\\";
    ULARGE_INTEGER totalFree;
    // The drive's own error box ("insert a disk") must not stop the query.
    const UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const BOOL ok =
        GetDiskFreeSpaceExA(drive == 0 ? nullptr : root.c_str(), &freeToCaller, &total, &totalFree);
    SetErrorMode(mode);
    return ok;
}
} // namespace

// Gives the bytes available to the calling user, which a quota can make fewer than the drive has
// free. -1 means unknown, so it must not be taken for a full drive.
int64_t diskFree(int drive) {
    ULARGE_INTEGER free, total;
    return driveSpace(drive, free, total) ? int64_t(free.QuadPart) : -1;
}

int64_t diskSize(int drive) {
    ULARGE_INTEGER free, total;
    return driveSpace(drive, free, total) ? int64_t(total.QuadPart) : -1;
}

// The loop repeats del until the uninstaller is gone, since Windows does not delete a program file
// while it runs. "cd.." steps out before rmdir, as a current directory cannot be removed; rmdir
// without switches removes only an empty folder. The script deletes itself last.
std::string batchFileText(const std::string& uninstaller, const std::string& installDir,
                          const std::string& batchFile) {
    auto quoted = [](const std::string& path) {
        std::string out = "\"";
        for (char c : path)
            out += c == '%' ? std::string("%%") : std::string(1, c);
        return out + "\"";
    };
    const std::string e = quoted(uninstaller);
    std::string text;
    text += ":Label1\r\n";
    text += "del " + e + "\r\n";
    text += "if Exist " + e + " goto Label1\r\n";
    text += "cd..\r\n";
    text += "rmdir " + quoted(installDir + "\\") + "\r\n";
    text += "del " + quoted(batchFile) + "\r\n";
    return text;
}

// Each call builds a new, independent set of objects, owned by the returned Platform.
Platform makePlatform() {
    Platform p;
    p.registry = makeRegistry();
    p.files = std::make_unique<Win32Files>();
    p.folders = std::make_unique<Win32Folders>();
    p.volumes = std::make_unique<Drives>();
    p.shell = makeShell();
    p.cleanUp = std::make_unique<BatchCleanUp>();
    return p;
}

} // namespace win32

Platform systemPlatform() {
    return win32::makePlatform();
}

} // namespace tavorin::installkit
