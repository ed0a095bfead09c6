/*
 * Carries out the installer's file, folder, volume, shortcut and clean-up work with Linux system
 * calls. An Environment gathers the base folders from the process's variables, and makePlatform
 * hands it or parts of it to the services, so a changed Environment moves the folders they derive
 * from it. Failures reach the caller in three ways: as an InstallError, as a reason text that is
 * empty on success, or as a plain false, -1 or empty result. An uninstall relies on an order: the
 * temporary name is reserved, the script is written beside it, and the script then waits for this
 * very process to end.
 */
#include "installkit/linux/linux_platform.h"

#include "installkit/linux/posix_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <mntent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace tavorin::installkit {

std::string systemErrorText(int error) {
    char buffer[256];
    // The GNU strerror_r returns its text, which may not be the buffer.
    return ::strerror_r(error, buffer, sizeof buffer);
}

namespace linuxos {
namespace {

// An unset variable and an empty one both give an empty string, so callers need one test before
// they fall back to a default.
std::string variable(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string();
}

// Strips every trailing slash but keeps a lone "/": "/home/u//" becomes "/home/u", while "/" and
// "" come back unchanged. Callers can then append "/name" and compare paths as text.
std::string withoutTrailingSlash(std::string p) {
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

// ---- files -----------------------------------------------------------------------------------------
class PosixFiles final : public Files {
public:
    // A folder that cannot be opened gives the same empty list as an empty one. The name, the
    // hidden mark and the kind are settled per entry, and links are judged by what they lead to.
    std::vector<DirEntry> list(const std::string& dir) override {
        std::vector<DirEntry> out;
        DIR* d = ::opendir(dir.c_str());
        if (!d) return out;
        while (const dirent* e = ::readdir(d)) {
            DirEntry entry;
            entry.name = e->d_name;
            if (entry.name == "." || entry.name == "..") continue;
            entry.hidden = entry.name[0] == '.';
            const std::string full = dir + "/" + entry.name;
            struct stat st {};
            // An entry deleted since readdir returned it is left out instead of being reported
            // with made-up details.
            if (::lstat(full.c_str(), &st) != 0) continue;
            const bool link = S_ISLNK(st.st_mode);
            // The second stat overwrites st with the link's target, so the tests below judge the
            // target; link remembers how it was reached. A link to a regular file therefore counts
            // as a file with the target's size.
            if (link && ::stat(full.c_str(), &st) != 0) {
                entry.system = true; // a dangling link
            } else if (S_ISDIR(st.st_mode)) {
                entry.directory = true;
                entry.system = link; // a folder reached through a link could lead back up the tree
            } else if (S_ISREG(st.st_mode)) {
                entry.size = int64_t(st.st_size);
            } else {
                entry.system = true; // devices, pipes and sockets are no files to copy
            }
            out.push_back(std::move(entry));
        }
        ::closedir(d);
        // readdir promises no order; sorting by the names' bytes makes repeated runs go through a
        // folder the same way.
        std::sort(out.begin(), out.end(),
                  [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
        return out;
    }

    // Rebuilds the path part by part, taking for each the spelling matchEntry finds on disk.
    // Backslashes become slashes, repeated and trailing slashes vanish, and parts past the first
    // one not found stay as given, so a path still to be created can be resolved too.
    std::string resolve(const std::string& given) override {
        std::string path = given;
        std::replace(path.begin(), path.end(), '\\', '/');
        std::string out = path.empty() || path[0] != '/' ? "" : "/";
        bool matching = true;
        size_t start = 0;
        // The bound includes path.size() so that a path ending in a slash passes once more with an
        // empty part. For "a/b" the parts start at 0 and 2, then start becomes 4 and the loop
        // ends.
        while (start <= path.size()) {
            size_t end = path.find('/', start);
            if (end == std::string::npos) end = path.size();
            const std::string part = path.substr(start, end - start);
            start = end + 1;
            if (part.empty()) continue;
            std::string name = part;
            // "." and ".." are copied without a lookup and do not end the matching.
            if (matching && part != "." && part != "..") {
                const std::string dir = out.empty() ? "." : out;
                // After the first miss, out names something that is not there, so looking for the
                // later parts inside it would be pointless.
                if (auto found = matchEntry(dir, part, EntryKind::Any))
                    name = *found;
                else
                    matching = false;
            }
            if (!out.empty() && out.back() != '/') out += '/';
            out += name;
        }
        return out.empty() ? given : out;
    }

    // Gives the execute bit to the owner and to each class that may already read: 0644 becomes
    // 0755, 0640 becomes 0750 and 0600 becomes 0700. The mask drops the file type bits, which
    // chmod does not take.
    void makeExecutable(const std::string& path) override {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return;
        mode_t mode = st.st_mode | S_IXUSR;
        if (mode & S_IRGRP) mode |= S_IXGRP;
        if (mode & S_IROTH) mode |= S_IXOTH;
        ::chmod(path.c_str(), mode & 07777);
    }

    // Makes a read-only file writable for its owner, 0444 becoming 0644. lstat keeps links out,
    // because chmod would follow one and change its target.
    void clearAttributes(const std::string& path) override {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::chmod(path.c_str(), (st.st_mode | S_IWUSR) & 07777);
    }

    // A dangling link exists here, since its name is taken, yet isFile and isDirectory follow
    // links and answer false for it.
    bool exists(const std::string& path) override {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0;
    }
    bool isFile(const std::string& path) override {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
    bool isDirectory(const std::string& path) override {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    // The answer comes from looking at the path afterwards, not from ec: a folder that was already
    // there is a success, a file of that name is not.
    bool createDirectories(const std::string& path) override {
        std::error_code ec;
        fs::create_directories(path, ec);
        return isDirectory(path);
    }
    // Makes one level, so the parent must exist. mkdir's failure on an existing folder does no
    // harm, as the check below decides.
    bool createDirectory(const std::string& path) override {
        ::mkdir(path.c_str(), 0777);
        return isDirectory(path);
    }

    // Replaces the contents of an existing destination. Every failure throws InstallError, and
    // both descriptors are closed by then.
    void copyFile(const std::string& source, const std::string& destination) override {
        // The word passed in also picks the path named in the message: "read" names the source,
        // anything else the destination.
        auto fail = [&](const std::string& what, int err) {
            throw InstallError("Cannot " + what + " \"" + (what == "read" ? source : destination) +
                               "\": " + systemErrorText(err));
        };
        const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) fail("read", errno);
        // A program (an ELF file or a script) can be run once installed: the disc's own modes tell
        // nothing, a Joliet disc shows every file as 0555 and a plain ISO 9660 one none as runnable.
        char head[4] = {};
        // pread leaves the file position at 0. A plain read would move it, and the copy below
        // would lose the first four bytes.
        const ssize_t got = ::pread(in, head, sizeof head, 0);
        // The E is written as \x45 because it is itself a hex digit: in "\x7fELF" the escape would
        // swallow it.
        const bool program = (got == 4 && std::memcmp(head, "\x7f\x45LF", 4) == 0) ||
                             (got >= 2 && head[0] == '#' && head[1] == '!');
        // The mode counts only when the file is created, less the umask; an existing file is
        // emptied and keeps its mode.
        const int out =
            ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, program ? 0755 : 0644);
        if (out < 0) {
            // close may change errno, so the reason is saved first.
            const int err = errno;
            ::close(in);
            fail("create", err);
        }
        // A stream copy inside the kernel where the system offers one, else through a buffer.
        int err = 0;
        bool kernel = true;
        std::vector<char> buffer;
        for (;;) {
            ssize_t n;
            if (kernel) {
                // With null offsets the call moves both files' own positions. If a later call
                // fails and the loop turns to the buffer, reading and writing go on from where the
                // kernel stopped. A result of 0 is the end of the source.
                n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
                if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                    kernel = false;
                    buffer.resize(size_t(1) << 20);
                    continue;
                }
            } else {
                n = ::read(in, buffer.data(), buffer.size());
                // write may take less than it was offered. If it takes 4096 bytes of 1,048,576,
                // the next call starts at offset 4096 with the remaining 1,044,480.
                for (ssize_t done = 0; n > 0 && done < n;) {
                    const ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
                    if (w < 0 && errno == EINTR) continue;
                    if (w < 0) {
                        // Turns a failed write into the shared error case below, where errno still
                        // holds write's reason.
                        n = -1;
                        break;
                    }
                    done += w;
                }
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) err = errno;
            if (n <= 0) break;
        }
        ::close(in);
        // Some file systems report a failed write no earlier than close, so its result counts too,
        // unless an earlier error is already recorded.
        if (::close(out) != 0 && !err) err = errno;
        if (err) {
            // A half-copied file must not stay: a later run keeps existing files and would never mend it.
            ::unlink(destination.c_str());
            throw InstallError("Cannot copy \"" + source + "\" to \"" + destination +
                               "\": " + systemErrorText(err));
        }
    }

    // unlink takes away a link itself, never its target, and refuses a folder.
    std::string removeFile(const std::string& path) override {
        return ::unlink(path.c_str()) == 0 ? std::string() : systemErrorText(errno);
    }
    std::string rename(const std::string& from, const std::string& to) override {
        return ::rename(from.c_str(), to.c_str()) == 0 ? std::string() : systemErrorText(errno);
    }
    // rmdir refuses a folder that still holds something, so nothing inside can be lost here.
    bool removeDirectory(const std::string& path) override { return ::rmdir(path.c_str()) == 0; }

    std::optional<std::string> readFile(const std::string& path, std::size_t limit) override {
        std::ifstream in;
        if (isFile(path)) in.open(path, std::ios::binary);
        if (!in) return std::nullopt;
        // One byte more than the limit tells a longer file.
        std::string bytes(limit + 1, '\0');
        in.read(bytes.data(), std::streamsize(limit + 1));
        // With a limit of 10, up to 11 bytes are asked for: a file of 10 passes, one of 11 or more
        // is refused. Reaching the end early sets the stream's fail bit, which is normal here, so
        // bad() is tested instead.
        if (in.bad() || size_t(in.gcount()) > limit) return std::nullopt;
        bytes.resize(size_t(in.gcount()));
        return bytes;
    }
    bool writeFile(const std::string& path, std::string_view bytes) override {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // Closing flushes the buffer, so a full disk shows up in the stream's state before it is
        // returned.
        out.close();
        return bool(out);
    }
};

// ---- folders -----------------------------------------------------------------------------------
class XdgFolders final : public Folders {
public:
    explicit XdgFolders(Environment env) : env_(std::move(env)) {}
    // Linux has no folder of this kind, so the user's home takes its place.
    std::string windowsDirectory() override { return env_.home; }
    std::string systemDirectory(int) override { return env_.home + "/.local/lib/tavorin"; }
    std::string fontsDirectory() override { return env_.dataHome + "/fonts"; }
    std::string tempDirectory() override { return env_.tempDir; }
    // The result ends in exactly one slash, ready for a folder name: "/home/u" gives "/home/u/"
    // and "/" stays as it is.
    std::string defaultInstallParent() override { return env_.home == "/" ? "/" : env_.home + "/"; }
    ShellFolders shellFolders() override { return {desktopFolder(env_), env_.dataHome + "/applications"}; }
    int platformMajorVersion() override {
        utsname u{};
        if (::uname(&u) != 0) return 0;
        // atoi stops at the first character that is no digit, so a kernel release such as "6.1.0"
        // gives 6.
        return std::atoi(u.release);
    }

private:
    Environment env_;
};

// ---- volumes -------------------------------------------------------------------------------------
class MountedVolumes final : public Volumes {
public:
    MountedVolumes(std::string home, std::string mountTable)
        : home_(std::move(home)), table_(std::move(mountTable)) {}

    // The root first, then every file system a user can install into: mounted for writing on a folder
    // outside the system's own trees, with room, and on a device or open to this user for writing
    // (a tmpfs or a network share the user mounted).
    std::vector<Volume> list() override {
        std::vector<std::string> roots{"/"};
        if (FILE* f = ::setmntent(table_.c_str(), "r")) {
            while (const mntent* m = ::getmntent(f)) {
                const std::string dir = withoutTrailingSlash(m->mnt_dir);
                if (systemTree(dir) || ::hasmntopt(m, "ro")) continue;
                // A file system on a device is listed even if this user cannot write at its top,
                // since a folder further down may be open to them.
                const bool device = std::strncmp(m->mnt_fsname, "/dev/", 5) == 0;
                if (device || ::eaccess(dir.c_str(), W_OK) == 0) roots.push_back(dir);
            }
            ::endmntent(f);
        }
        // The home's own file system is added even if the filters above passed it over; the checks
        // below still apply to it.
        if (!home_.empty()) roots.push_back(mountPointOf(home_));
        // Sorting starts at the second element to keep "/" first. Another "/" from the table sorts
        // directly behind it, where unique, which compares neighbours, removes it.
        std::sort(roots.begin() + 1, roots.end());
        roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
        std::vector<Volume> out;
        for (const std::string& r : roots) {
            struct stat st {};
            struct statvfs v {};
            // File systems without blocks hold no files of their own and drop out. The root is
            // excused from the read-only test alone.
            if (::stat(r.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::statvfs(r.c_str(), &v) == 0 &&
                v.f_blocks > 0 && (r == "/" || !(v.f_flag & ST_RDONLY)) &&
                std::find_if(out.begin(), out.end(), [&](const Volume& o) { return o.root == r; }) ==
                    out.end())
                out.push_back({r});
        }
        return out;
    }

    int64_t freeSpace(const std::string& path) override {
        struct statvfs v {};
        // statvfs fails on a path that does not exist, hence nearestExisting. A result of -1 means
        // unknown, which differs from 0, a full volume.
        if (path.empty() || ::statvfs(nearestExisting(path).c_str(), &v) != 0) return -1;
        // f_bavail leaves out the blocks reserved for root, and both counts are in units of
        // f_frsize. 1,000,000 blocks of 4096 bytes give 4,096,000,000, more than a 32-bit int
        // holds, so the factors are widened first.
        return int64_t(v.f_bavail) * int64_t(v.f_frsize);
    }
    int64_t totalSize(const std::string& path) override {
        struct statvfs v {};
        if (path.empty() || ::statvfs(nearestExisting(path).c_str(), &v) != 0) return -1;
        return int64_t(v.f_blocks) * int64_t(v.f_frsize);
    }

private:
    // The kernel's and the system's own mounts, and the boot files.
    static bool systemTree(const std::string& dir) {
        for (const char* tree : {"/proc", "/sys", "/dev", "/run", "/boot"}) {
            const size_t n = std::strlen(tree);
            // The character after the prefix must end a path part: "/dev" and "/dev/shm" match,
            // "/devel" does not.
            if (dir.compare(0, n, tree) == 0 && (dir.size() == n || dir[n] == '/')) return true;
        }
        return false;
    }
    // Climbs while the parent lies on the same device. With /home on its own file system,
    // "/home/u" climbs to "/home" and stops there, because "/" has another device number.
    static std::string mountPointOf(const std::string& path) {
        std::string p = nearestExisting(path);
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0) return "/";
        while (p != "/") {
            const size_t slash = p.find_last_of('/');
            const std::string up = slash == 0 ? "/" : p.substr(0, slash);
            struct stat us {};
            if (::stat(up.c_str(), &us) != 0 || us.st_dev != st.st_dev) break;
            p = up;
        }
        return p;
    }
    std::string home_;
    std::string table_;
};

// A detached process: its own session, so that it outlives the program that started it.
bool spawnDetached(const std::vector<std::string>& argv, const std::string& workingDir, bool quiet) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    // The folder changes in the child alone; this process stays where it is.
    if (!workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
    if (quiet)
        for (int fd = 0; fd <= 2; ++fd)
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    // The pointers refer to the strings in argv, which must stay alive and unchanged until
    // posix_spawn returns.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number itself instead of setting errno. It does not search
    // PATH, so args[0] must be a path, and success says that the program started, not how it
    // ended.
    const int err = ::posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return err == 0;
}

// ---- shell -----------------------------------------------------------------------------------------
class FreedesktopShell final : public Shell {
public:
    explicit FreedesktopShell(Environment env) : env_(std::move(env)) {}

    std::string shortcutFileName(std::string_view title) override {
        return utf8FromCp1256(title) + ".desktop";
    }

    void saveShortcut(const std::string& linkPath, const std::string& target, const std::string& workingDir,
                      std::string_view title) override {
        // A fresh home may lack the Desktop folder that Windows always has.
        std::error_code ignored;
        // A failure here is not reported by itself; the error that replaceFile then returns is
        // what the caller sees.
        fs::create_directories(fs::path(linkPath).parent_path(), ignored);
        // Launchers must be executable for desktops to start them.
        if (const int err =
                replaceFile(linkPath, desktopEntry(utf8FromCp1256(title), target, workingDir), 0755))
            throw InstallError("Cannot save the shortcut " + linkPath + ": " + systemErrorText(err));
    }

    bool startProgram(const std::string& file, const std::string& workingDir) override {
        return spawnDetached({file}, workingDir, false);
    }

    void registerServer(const std::string& path) override {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return;
        // A path with a slash is loaded from that file, never looked for along the library path.
        const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
        // RTLD_NOW resolves every symbol at once, so a library with a missing dependency fails
        // here and is skipped quietly, not halfway through its registration.
        void* lib = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) return;
        // A library without this entry point is no error, and the entry point's own result is
        // dropped.
        if (void* entry = ::dlsym(lib, "DllRegisterServer")) reinterpret_cast<long (*)()>(entry)();
        ::dlclose(lib);
    }

    std::string moveToTrash(const std::string& path) override { return linuxos::moveToTrash(env_, path); }

private:
    Environment env_;
};

// ---- clean-up script ---------------------------------------------------------------------------------
class ShCleanUp final : public CleanUp {
public:
    // Reserves a name by creating an empty file: the prefix, four hex digits and ".tmp". For
    // prefix "ab" and n = 0x1A2F the shifts 12, 8, 4 and 0 pick 1, A, 2 and F, giving
    // "ab1A2F.tmp". Time and process id choose the start, and the count wraps at 0xFFFF, so every
    // number but 0 is tried once.
    std::string uniqueTempFile(const std::string& dir, std::string_view prefix) override {
        static const char* digits = "0123456789ABCDEF";
        const unsigned start = unsigned(::time(nullptr)) ^ unsigned(::getpid());
        for (unsigned i = 0; i < 0x10000; ++i) {
            const unsigned n = (start + i) & 0xFFFF;
            if (n == 0) continue;
            std::string name = dir + "/" + std::string(prefix);
            for (int shift = 12; shift >= 0; shift -= 4)
                name += digits[(n >> shift) & 15];
            name += ".tmp";
            // The script's name must be free too, so that it is never written through another's file.
            struct stat st {};
            if (::lstat(scriptPathFor(name).c_str(), &st) == 0) continue;
            const int err = writeNewFile(name, "", 0600);
            // The creation itself decides whether the name is free, so a file that appears after
            // any earlier check just moves the search on.
            if (err == EEXIST) continue;
            if (err) throw InstallError("Cannot create a file in " + dir + ": " + systemErrorText(err));
            return name;
        }
        throw InstallError("Cannot create a file in " + dir + ": every name is taken");
    }

    // uniqueTempFile checks this same name, so both must derive it alike.
    std::string scriptPathFor(const std::string& unique) override { return withExtension(unique, ".sh"); }

    std::string scriptText(const std::string& uninstaller, const std::string& installDir,
                           const std::string& script) override {
        // The script waits for the process that calls this, so the text has to be made inside the
        // uninstaller.
        return cleanUpScript(uninstaller, installDir, script, ::getpid());
    }

    void writeScript(const std::string& script, const std::string& text) override {
        if (const int err = writeNewFile(script, text, 0700))
            throw InstallError("Cannot write " + script + ": " + systemErrorText(err));
    }

    // Moves the whole process. The script inherits this folder, since startHidden names none, and
    // its "cd .." starts from here.
    std::string enterDirectory(const std::string& dir) override {
        return ::chdir(dir.c_str()) == 0 ? std::string() : systemErrorText(errno);
    }

    bool startHidden(const std::string& script) override {
        // Naming the shell explicitly lets the script run even from a temporary folder mounted
        // noexec.
        return spawnDetached({"/bin/sh", script}, "", true);
    }
};

} // namespace

Environment Environment::fromProcess() {
    Environment env;
    env.home = withoutTrailingSlash(variable("HOME"));
    if (env.home.empty()) env.home = "/";
    // With "/" as home the base is empty, which gives "/.config" and not "//.config".
    const std::string base = env.home == "/" ? "" : env.home;
    env.configHome = withoutTrailingSlash(variable("XDG_CONFIG_HOME"));
    // A relative value is ignored like a missing one, as the XDG base directory rules ask.
    if (env.configHome.empty() || env.configHome[0] != '/') env.configHome = base + "/.config";
    env.dataHome = withoutTrailingSlash(variable("XDG_DATA_HOME"));
    if (env.dataHome.empty() || env.dataHome[0] != '/') env.dataHome = base + "/.local/share";
    env.tempDir = withoutTrailingSlash(variable("TMPDIR"));
    if (env.tempDir.empty()) env.tempDir = "/tmp";
    env.userKeys = env.configHome + "/tavorin/registry/HKEY_CURRENT_USER";
    env.machineKeys = withoutTrailingSlash(variable("TAVORIN_MACHINE_REGISTRY"));
    // This must follow configHome, from which an ordinary user's root is built.
    if (env.machineKeys.empty())
        env.machineKeys = ::geteuid() == 0 ? "/var/lib/tavorin/registry/HKEY_LOCAL_MACHINE"
                                           : env.configHome + "/tavorin/registry/HKEY_LOCAL_MACHINE";
    return env;
}

std::string desktopFolder(const Environment& env) {
    std::ifstream in(env.configHome + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DESKTOP_DIR=\"";
        // The key must open the line, so a line commented out with # is passed over.
        if (line.rfind(key, 0) != 0) continue;
        const size_t close = line.find_last_of('"');
        // The key is 17 characters long with its opening quote at index 16. If the last quote
        // found is that one, the value is never closed and the default applies.
        if (close <= key.size() - 1) break;
        std::string value;
        for (size_t i = key.size(); i < close; ++i) {
            // A backslash is dropped and the character after it is taken as it stands, as sh does
            // for a quote or a dollar sign.
            if (line[i] == '\\' && i + 1 < close) ++i;
            value += line[i];
        }
        // "$HOME/Desk" with home "/home/u" becomes "/home/u/Desk". A value that is still not
        // absolute gives way to the default.
        if (value.rfind("$HOME", 0) == 0) value = env.home + value.substr(5);
        if (!value.empty() && value[0] == '/') return withoutTrailingSlash(value);
        break;
    }
    return (env.home == "/" ? "" : env.home) + "/Desktop";
}

namespace {
// A value of type string: backslash, line breaks, tabs and a leading blank take their escapes.
std::string entryString(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        switch (s[i]) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case ' ':
            // Readers of the format skip blanks after the equals sign, so a leading one would be
            // lost: " a b" is written as "\sa b".
            out += i == 0 ? "\\s" : " ";
            break;
        default:
            out += s[i];
        }
    }
    return out;
}

// One argument of Exec: always between double quotes, with ", `, $ and \ escaped by a backslash and %
// doubled, so that no character of a folder name can add an argument or a field code.
std::string execArgument(std::string_view s) {
    // For example, /opt/50% $x becomes "/opt/50%% \$x", quotes included.
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}
} // namespace

std::string desktopEntry(const std::string& name, const std::string& target, const std::string& workingDir) {
    std::string out = "[Desktop Entry]\n";
    out += "Type=Application\n";
    out += "Name=" + entryString(name) + "\n";
    // Two layers of escapes, in this order because a reader undoes them in reverse. A folder a$b
    // first becomes "a\$b" as an argument, then "a\\$b" as a string value. Swapping the calls
    // would leave the argument's backslashes unprotected.
    out += "Exec=" + entryString(execArgument(target)) + "\n";
    out += "Path=" + entryString(workingDir) + "\n";
    out += "Terminal=false\n";
    return out;
}

std::string utf8FromCp1256(std::string_view text) {
    iconv_t cd = ::iconv_open("UTF-8", "CP1256");
    // Without a converter the bytes are returned unconverted, so the caller still gets a name.
    if (cd == iconv_t(-1)) return std::string(text);
    // A character of this code page takes at most three bytes in UTF-8, so the output cannot run
    // out of room.
    std::string in(text), out(text.size() * 3 + 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    size_t left = in.size(), room = out.size();
    while (left > 0) {
        // On a bad byte iconv has already stored what came before it and moved the pointers there.
        // Skipping one byte and calling again keeps the rest of the text.
        if (::iconv(cd, &src, &left, &dst, &room) == size_t(-1)) {
            if (errno != EILSEQ && errno != EINVAL) break;
            // The code page's few unassigned bytes stand for themselves as '?'.
            ++src, --left;
            *dst++ = '?', --room;
        }
    }
    ::iconv_close(cd);
    // room counts the bytes left unused, so this cuts the buffer to the text written.
    out.resize(out.size() - room);
    return out;
}

// Nothing is special between single quotes, so a quote in the text has to close the word, add an
// escaped quote and open it again: it's becomes 'it'\''s'.
std::string shellQuoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string cleanUpScript(const std::string& uninstaller, const std::string& installDir,
                          const std::string& script, pid_t pid) {
    std::string dir = installDir;
    // An empty folder name becomes "/", which rmdir cannot remove.
    if (dir.empty() || dir.back() != '/') dir += '/';
    // Every path is one quoted word: no blank, quote, $, backtick or line break in a folder name can
    // change what the script does. Both loops give up after a bounded time.
    std::string s = "#!/bin/sh\n";
    s += "# Removes the uninstaller once it has ended, then its folder when empty, then this script.\n";
    s += "E=" + shellQuoted(uninstaller) + "\n";
    s += "D=" + shellQuoted(dir) + "\n";
    s += "B=" + shellQuoted(script) + "\n";
    s += "P=" + std::to_string(pid) + "\n";
    s += "n=0\n";
    // kill -0 sends no signal and just tells whether the process is there. After 120 rounds of a
    // second the script goes on regardless.
    s += "while kill -0 \"$P\" 2>/dev/null && [ \"$n\" -lt 120 ]; do sleep 1; n=$((n + 1)); done\n";
    s += "n=0\n";
    // The -L test is needed because -e follows links and is false for a dangling one. At most 30
    // removals are tried, with 29 pauses between them, and "--" keeps a path from being read as an
    // option.
    s += "while rm -f -- \"$E\"; [ -e \"$E\" ] || [ -L \"$E\" ]; do\n";
    s += "  n=$((n + 1)); [ \"$n\" -ge 30 ] && break; sleep 1\n";
    s += "done\n";
    // Leaves the inherited folder, which may be the one about to be removed.
    s += "cd .. || cd /\n";
    s += "rmdir -- \"$D\" 2>/dev/null\n";
    // Comes last, since the script's own file is needed until the other steps are done.
    s += "rm -f -- \"$B\"\n";
    return s;
}

// The folder and shell services keep their own copies of env, so it may change or go away
// afterwards without touching them.
Platform makePlatform(const Environment& env) {
    Platform p;
    p.registry = makeRegistry(env.machineKeys, env.userKeys);
    p.files = std::make_unique<PosixFiles>();
    p.folders = std::make_unique<XdgFolders>(env);
    p.volumes = std::make_unique<MountedVolumes>(env.home, env.mountTable);
    p.shell = std::make_unique<FreedesktopShell>(env);
    p.cleanUp = std::make_unique<ShCleanUp>();
    return p;
}

} // namespace linuxos

// The variables are read at this call; a later change to them does not reach the returned
// Platform.
Platform systemPlatform() {
    return linuxos::makePlatform(linuxos::Environment::fromProcess());
}

} // namespace tavorin::installkit
