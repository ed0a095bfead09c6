/*
 * Finds directory entries without regard to letter case, writes whole files and looks for existing
 * folders, all with plain POSIX calls. Both file writers share the loop in writeAll: writeNewFile
 * runs it on a file it has just created exclusively, replaceFile on a temporary file that a rename
 * then puts in place. They return 0 or an errno value, and on an error after opening they unlink
 * what they made.
 */
#include "installkit/linux/posix_files.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavorin::installkit::linuxos {
namespace {

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// A write may take fewer bytes than asked, so the loop goes on from done; EINTR means a signal
// came before any byte was taken, and the same piece is tried again.
int writeAll(int fd, std::string_view text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += size_t(n);
    }
    return 0;
}

} // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::optional<std::string> matchEntry(const std::string& dir, const std::string& name, EntryKind kind) {
    // stat follows links, so a link to a folder counts as a Directory.
    auto fits = [&](const std::string& entry) {
        if (kind == EntryKind::Any) return true;
        struct stat st {};
        return ::stat((dir + "/" + entry).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    };
    struct stat st {};
    // The exact spelling needs no listing of the folder. With kind Any, lstat lets even a link
    // that leads nowhere match.
    if (::lstat((dir + "/" + name).c_str(), &st) == 0 && fits(name)) return name;
    std::optional<std::string> best;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return best;
    while (const dirent* e = ::readdir(d)) {
        const std::string entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        // For "data" among "Data" and "DATA" the answer is "DATA", as 'A' sorts before 'a'. The
        // stat in fits comes last, so it runs just for entries that would win.
        if (equalsIgnoringCase(entry, name) && (!best || entry < *best) && fits(entry)) best = entry;
    }
    ::closedir(d);
    return best;
}

int writeNewFile(const std::string& path, std::string_view text, unsigned mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return errno;
    int err = writeAll(fd, text);
    // close can report a write error that came late; an earlier error is kept.
    if (::close(fd) != 0 && !err) err = errno;
    if (err) ::unlink(path.c_str());
    return err;
}

int replaceFile(const std::string& path, std::string_view text, unsigned mode) {
    // The temporary file lies beside path because rename cannot cross file systems.
    std::string temp = path + ".new-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return errno;
    int err = writeAll(fd, text);
    // mkstemp creates the file for its owner alone. fchmod then sets mode exactly, whereas the
    // mode given to open in writeNewFile is cut by the umask.
    if (!err && ::fchmod(fd, mode) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
    if (err) ::unlink(temp.c_str());
    return err;
}

std::string nearestExisting(const std::string& path) {
    std::string p = path;
    while (!p.empty()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return p;
        const size_t slash = p.find_last_of('/');
        if (slash == std::string::npos) return ".";
        // "/a/b" is tried as "/a/b", "/a" and then "/", while a relative "a/b" goes to "a" and
        // ends at ".".
        p = slash == 0 ? "/" : p.substr(0, slash);
        if (p == "/") return p;
    }
    return path.empty() ? "." : "/";
}

} // namespace tavorin::installkit::linuxos
