// The freedesktop trash: an entry moves into files/ of a trash folder under a name of its own, with an
// info/NAME.trashinfo file recording where it came from and when, so that file managers can restore it.
// Entries on the home volume go to $XDG_DATA_HOME/Trash; entries of other volumes to the trash at the
// top of their own volume ($topdir/.Trash/$uid when the administrator provides it, else $topdir/.Trash-$uid),
// since a trash on another volume would mean copying.
#include "installkit/linux/linux_platform.h"

#include "installkit/linux/posix_files.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tavorin::installkit::linuxos {
namespace {

std::string percentEncoded(const std::string& path) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           std::string_view("/-_.!~*'()").find(char(c)) != std::string_view::npos;
        if (plain) {
            out += char(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string parentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool deviceOf(const std::string& path, dev_t& dev) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    dev = st.st_dev;
    return true;
}

// The top folder of the volume that holds path: the highest folder above it on the same device.
std::string topDirectory(const std::string& path, dev_t dev) {
    std::string top = parentOf(path);
    while (top != "/") {
        const std::string up = parentOf(top);
        dev_t d;
        if (!deviceOf(up, d) || d != dev) break;
        top = up;
    }
    return top;
}

bool makeOwnFolder(const std::string& dir) {
    if (::mkdir(dir.c_str(), 0700) == 0) return true;
    struct stat st {};
    return errno == EEXIST && ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct Trash {
    std::string dir;
    std::string topdir; // empty for the home trash: its Path lines are absolute
};

// The trash an entry of device dev goes to, with files/ and info/ ready.
std::optional<Trash> trashFor(const Environment& env, const std::string& path, dev_t dev) {
    const std::string home = env.dataHome + "/Trash";
    std::error_code ignored;
    std::filesystem::create_directories(env.dataHome, ignored);
    // An entry on the home trash's volume goes there or nowhere: its own volume's top is the same.
    dev_t homeDev;
    if (deviceOf(nearestExisting(home), homeDev) && homeDev == dev) {
        if (makeOwnFolder(home) && makeOwnFolder(home + "/files") && makeOwnFolder(home + "/info"))
            return Trash{home, ""};
        return std::nullopt;
    }
    const std::string top = topDirectory(path, dev);
    const std::string uid = std::to_string(::getuid());
    const std::string shared = (top == "/" ? "" : top) + "/.Trash";
    struct stat st {};
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const std::string own = shared + "/" + uid;
        if (makeOwnFolder(own) && makeOwnFolder(own + "/files") && makeOwnFolder(own + "/info"))
            return Trash{own, top};
    }
    const std::string own = (top == "/" ? "" : top) + "/.Trash-" + uid;
    dev_t ownDev;
    if (makeOwnFolder(own) && deviceOf(own, ownDev) && ownDev == dev && makeOwnFolder(own + "/files") &&
        makeOwnFolder(own + "/info"))
        return Trash{own, top};
    return std::nullopt;
}

std::string deletionDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

} // namespace

std::string moveToTrash(const Environment& env, const std::string& givenPath) {
    std::string path = givenPath;
    if (path.empty()) return "no path";
    if (path[0] != '/') {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd)) return systemErrorText(errno);
        path = std::string(cwd) + "/" + path;
    }
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    dev_t dev;
    if (!deviceOf(path, dev)) return systemErrorText(errno);
    const auto trash = trashFor(env, path, dev);
    if (!trash) return "there is no trash folder for this volume";

    std::string recorded = path;
    if (!trash->topdir.empty() && trash->topdir != "/" && path.rfind(trash->topdir + "/", 0) == 0)
        recorded = path.substr(trash->topdir.size() + 1);
    const std::string info =
        "[Trash Info]\nPath=" + percentEncoded(recorded) + "\nDeletionDate=" + deletionDate() + "\n";

    // The info file is made first and exclusively: it reserves the name in files/.
    const std::string base = baseName(path);
    for (int n = 1; n < 10000; ++n) {
        const std::string name = n == 1 ? base : base + "." + std::to_string(n);
        const std::string infoPath = trash->dir + "/info/" + name + ".trashinfo";
        const std::string filesPath = trash->dir + "/files/" + name;
        struct stat st {};
        if (::lstat(filesPath.c_str(), &st) == 0) continue;
        const int err = writeNewFile(infoPath, info, 0600);
        if (err == EEXIST) continue;
        if (err) return systemErrorText(err);
        if (::rename(path.c_str(), filesPath.c_str()) != 0) {
            const int moveErr = errno;
            ::unlink(infoPath.c_str());
            return systemErrorText(moveErr);
        }
        return "";
    }
    return "the trash holds too many entries of that name";
}

} // namespace tavorin::installkit::linuxos
