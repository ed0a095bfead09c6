/*
 * Reads, creates, appends to, replaces and removes files over raw descriptors. Small wrappers for
 * each platform hide the system calls, so that the functions below them are written once. An
 * operation opens with one of the flag sets and passes the descriptor on to writeAndClose or
 * readAndClose, which close it on success and failure alike. Replacing goes through createNewFile
 * and a rename, and failures come back as return values for the caller to report.
 */
#include "reader/platform/files.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavorin {

namespace {

#ifdef _WIN32
// _O_BINARY turns off the translation of line ends, so the bytes on disk are exactly those given.
int openFile(const std::filesystem::path& p, int flags) {
    return ::_wopen(p.c_str(), flags | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int closeFile(int fd) {
    return ::_close(fd);
}
// _write takes an unsigned count and returns an int, so a larger request is cut to 1 GiB; writeAll
// comes back for the rest.
long long writeSome(int fd, const char* data, size_t n) {
    return ::_write(fd, data, static_cast<unsigned>(n > 1u << 30 ? 1u << 30 : n));
}
long long readSome(int fd, char* data, size_t n) {
    return ::_read(fd, data, static_cast<unsigned>(n));
}
constexpr int kCreateExclusive = _O_WRONLY | _O_CREAT | _O_EXCL;
constexpr int kAppend = _O_WRONLY | _O_CREAT | _O_APPEND;
constexpr int kReplace = _O_WRONLY | _O_CREAT | _O_TRUNC;
constexpr int kReadWrite = _O_RDWR | _O_CREAT;
constexpr int kRead = _O_RDONLY;
constexpr int kNoFollow = 0;
bool isRegular(int) {
    return true;
}
#else
int openFile(const std::filesystem::path& p, int flags) {
    // O_CLOEXEC keeps the descriptor from leaking into programs the reader starts.
    return ::open(p.c_str(), flags | O_CLOEXEC, 0644);
}
int closeFile(int fd) {
    return ::close(fd);
}
long long writeSome(int fd, const char* data, size_t n) {
    return ::write(fd, data, n);
}
long long readSome(int fd, char* data, size_t n) {
    return ::read(fd, data, n);
}
constexpr int kCreateExclusive = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
// Opening a pipe without O_NONBLOCK waits for its other end: a planted pipe would hang the reader.
constexpr int kAppend = O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK;
constexpr int kReplace = O_WRONLY | O_CREAT | O_TRUNC;
constexpr int kReadWrite = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK;
constexpr int kRead = O_RDONLY | O_NONBLOCK;
constexpr int kNoFollow = O_NOFOLLOW;
// What was opened, not what the name showed a moment before.
bool isRegular(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}
#endif

// Opens for the flags and keeps the descriptor only when it is a regular file.
int openRegular(const std::filesystem::path& p, int flags) {
    const int fd = openFile(p, flags);
    if (fd < 0 || isRegular(fd)) return fd;
    closeFile(fd);
    // Set after closeFile, which may itself change errno, so that the caller sees EINVAL for
    // something that is no regular file.
    errno = EINVAL;
    return -1;
}

// A write may take only part of the bytes: if 4 of 10 are taken, the next round offers the other
// 6. An interrupted call is repeated, and a count of 0 is a failure, or the loop might never end.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const long long n = writeSome(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Closes even after a failed write, and counts a failed close as a failure too, since some file
// systems report a write error only then.
bool writeAndClose(int fd, std::string_view bytes) {
    const bool written = writeAll(fd, bytes);
    return closeFile(fd) == 0 && written;
}

} // namespace

CreateResult createNewFile(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = openFile(path, kCreateExclusive);
    if (fd < 0) return errno == EEXIST ? CreateResult::Exists : CreateResult::Failed;
    if (writeAndClose(fd, bytes)) return CreateResult::Created;
    std::error_code ec;
    // O_EXCL guarantees that the file was made by this call, so removing the half-written one
    // takes nothing that was there before.
    std::filesystem::remove(path, ec);
    return CreateResult::Failed;
}

bool appendToFile(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = openRegular(path, kAppend);
    return fd >= 0 && writeAndClose(fd, bytes);
}

// Empties the file at opening and writes into it in place; replaceWholeFile puts a new file under
// the name instead.
bool writeWholeFile(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = openFile(path, kReplace);
    return fd >= 0 && writeAndClose(fd, bytes);
}

bool replaceWholeFile(const std::filesystem::path& path, std::string_view bytes) {
    // Names drawn before giving up; another file of the same drawn name is rare.
    constexpr int kAttempts = 100;
    static std::mt19937_64 engine{std::random_device{}()};
    for (int i = 0; i < kAttempts; ++i) {
        // The fresh name only adds to the path (notes.txt becomes something like
        // notes.txt.4711.new), so both lie in the same folder and the rename need not cross file
        // systems.
        std::filesystem::path fresh = path;
        fresh += "." + std::to_string(engine() % 10000000000ULL) + ".new";
        const CreateResult r = createNewFile(fresh, bytes);
        if (r == CreateResult::Exists) continue;
        if (r == CreateResult::Failed) return false;
        std::error_code ec;
        // Until this step the old file is untouched under its name. If the rename fails, the new
        // file is removed and the old one stays.
        std::filesystem::rename(fresh, path, ec);
        if (!ec) return true;
        std::filesystem::remove(fresh, ec);
        return false;
    }
    return false;
}

namespace {
// At most limit bytes, one more to tell a longer file; nothing for a longer file or a failed read.
std::optional<std::string> readAndClose(int fd, size_t limit) noexcept {
    struct Closer {
        int fd;
        ~Closer() { closeFile(fd); }
    } closer{fd};
    try {
        std::string out;
        for (;;) {
            if (out.size() > limit) return std::nullopt;
            // Room for one byte past the limit tells a full file from a longer one. With a limit
            // of 10, a file of 10 bytes ends with a read of 0, while an eleventh byte makes out
            // too long and gives nothing.
            const size_t room = limit + 1 - out.size();
            const size_t chunk = room < 65536 ? room : 65536;
            const size_t at = out.size();
            out.resize(at + chunk);
            const long long n = readSome(fd, out.data() + at, chunk);
            if (n < 0 && errno == EINTR) {
                out.resize(at);
                continue;
            }
            if (n < 0) return std::nullopt;
            // Cuts the buffer back to what was really read; a short read just leads to another
            // round, and 0 means the end.
            out.resize(at + static_cast<size_t>(n));
            if (n == 0) break;
        }
        if (out.size() > limit) return std::nullopt;
        return out;
    } catch (...) {
        return std::nullopt; // out of memory: the file counts as unreadable
    }
}
} // namespace

std::optional<std::string> readWholeFile(const std::filesystem::path& path, size_t limit, Links links) {
    const int fd = openRegular(path, kRead | (links == Links::Refuse ? kNoFollow : 0));
    if (fd < 0) return std::nullopt;
    return readAndClose(fd, limit);
}

// Creates a missing file as part of the test and leaves it there empty; an existing file keeps its
// content, as nothing is truncated.
bool canOpenOrCreate(const std::filesystem::path& path) {
    const int fd = openRegular(path, kReadWrite);
    if (fd < 0) return false;
    closeFile(fd);
    return true;
}

void eraseFile(const std::filesystem::path& name) {
    if (name.empty()) return;
    std::error_code ec;
    // symlink_status looks at the name itself, so a link is removed and not the file it points to.
    // Folders and missing names are left alone.
    const auto status = std::filesystem::symlink_status(name, ec);
    if (std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status))
        std::filesystem::remove(name, ec);
}

} // namespace tavorin
