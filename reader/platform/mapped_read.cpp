/*
 * Maps files read-only and, outside Windows, keeps the process running when a page of such a map
 * can no longer be read. The MappedFile constructor installs the SIGBUS handler, maps the file and
 * registers its range; the destructor undoes the last two in reverse. On a fault the handler tries
 * the calling thread's guard first, then a page of zeros inside a registered range, then the
 * handler that was there before. The range table is shared by all threads through atomics, because
 * a signal handler must not wait for a lock.
 */
#include "reader/platform/mapped_read.h"

#include "reader/platform/error.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavorin {

namespace {
// SIGBUS from a bad read arrives on the thread that made the read, so a thread-local pointer leads
// the handler to the right guard. It is null outside readMapped, which puts the outer guard back
// when a nested read ends.
thread_local detail::MappedReadGuard* currentGuard = nullptr;
} // namespace

namespace detail {
MappedReadGuard* mappedReadGuard() noexcept {
    return currentGuard;
}
void setMappedReadGuard(MappedReadGuard* guard) noexcept {
    currentGuard = guard;
}
} // namespace detail

#ifdef _WIN32

void installMappedReadHandler() {}
void registerMappedRange(const void*, size_t) noexcept {}
void unregisterMappedRange(const void*) noexcept {}
void releaseMappedPages(std::string_view) noexcept {}
void adviseLargePages(std::string_view) noexcept {}

#else

namespace {
struct sigaction previousHandler {};

// The registered ranges, read by the handler without a lock.
struct Range {
    // A begin of 0 marks a free slot; an end of 0 makes the range empty, so no address matches it.
    std::atomic<uintptr_t> begin{0}, end{0};
};
constexpr size_t kRanges = 64;
Range ranges[kRanges];

uintptr_t pageSize() {
    static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

// Puts a page of zeros where the faulting page of a registered range was; false outside them.
bool zeroFill(const void* address) {
    const auto a = reinterpret_cast<uintptr_t>(address);
    for (const Range& r : ranges) {
        if (a < r.begin.load(std::memory_order_acquire) || a >= r.end.load(std::memory_order_acquire))
            continue;
        // Rounds down to the page start: with 4096-byte pages, a fault at 0x7012 gives 0x7000.
        // MAP_FIXED then replaces just that page, and the next cut page faults in its turn.
        void* page = reinterpret_cast<void*>(a & ~(pageSize() - 1));
        return ::mmap(page, pageSize(), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
               MAP_FAILED;
    }
    return false;
}

void onBusError(int sig, siginfo_t* info, void* context) {
    // Tested before zeroFill, so that a guarded read reports failure instead of going on with
    // zeros. The jump makes sigsetjmp in readMapped return 1.
    if (detail::MappedReadGuard* guard = currentGuard) siglongjmp(guard->env, 1);
    // The read runs again and finds zeros.
    if (zeroFill(info->si_addr)) return;
    // Not a read of a mapped file: as if this handler were not there.
    if (previousHandler.sa_flags & SA_SIGINFO) {
        if (previousHandler.sa_sigaction) previousHandler.sa_sigaction(sig, info, context);
        return;
    }
    if (previousHandler.sa_handler == SIG_DFL || previousHandler.sa_handler == SIG_IGN) {
        // The faulting read runs again and meets the default action.
        ::signal(SIGBUS, SIG_DFL);
        return;
    }
    previousHandler.sa_handler(sig);
}
} // namespace

void installMappedReadHandler() {
    static std::once_flag once;
    // A second installation would save onBusError as its own previous handler, and an unclaimed
    // fault would then call it without end.
    std::call_once(once, [] {
        struct sigaction sa {};
        sa.sa_sigaction = onBusError;
        sigemptyset(&sa.sa_mask);
        // SA_NODEFER: the guard leaves the handler by a jump, with SIGBUS still unblocked.
        sa.sa_flags = SA_SIGINFO | SA_NODEFER;
        ::sigaction(SIGBUS, &sa, &previousHandler);
    });
}

void registerMappedRange(const void* begin, size_t size) noexcept {
    const auto b = reinterpret_cast<uintptr_t>(begin);
    for (Range& r : ranges) {
        // Reset for each slot, since a failed exchange writes the value it found into it.
        uintptr_t free = 0;
        if (r.begin.compare_exchange_strong(free, b, std::memory_order_acq_rel)) {
            // Stored after begin: until then the slot still has end 0 and the handler skips it.
            r.end.store(b + size, std::memory_order_release);
            return;
        }
    }
}

void unregisterMappedRange(const void* begin) noexcept {
    const auto b = reinterpret_cast<uintptr_t>(begin);
    for (Range& r : ranges) {
        if (r.begin.load(std::memory_order_acquire) != b) continue;
        // Emptied before begin frees the slot; the other way round, this store could wipe the end
        // of a range just registered there by another thread.
        r.end.store(0, std::memory_order_release);
        r.begin.store(0, std::memory_order_release);
        return;
    }
}

void releaseMappedPages(std::string_view mapped) noexcept {
    const uintptr_t page = pageSize();
    const auto begin = reinterpret_cast<uintptr_t>(mapped.data());
    // Rounds inwards, so pages shared with neighbouring data stay. With 4096-byte pages, 10000
    // bytes from address 5000 release 8192 to 12288.
    const uintptr_t from = (begin + page - 1) & ~(page - 1);
    const uintptr_t to = (begin + mapped.size()) & ~(page - 1);
    // A text within one page can give to below from, and the unsigned difference would wrap to a
    // huge length.
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

void adviseLargePages(std::string_view mapped) noexcept {
#ifdef MADV_HUGEPAGE
    const uintptr_t page = pageSize();
    // Rounds outwards here, as madvise needs a page-aligned start and this advice leaves the
    // contents alone.
    const auto begin = reinterpret_cast<uintptr_t>(mapped.data()) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(mapped.data()) + mapped.size();
    if (mapped.size() >= kLargePage) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)mapped;
#endif
}

#endif

namespace {
[[noreturn]] void ioFailed(const std::filesystem::path& path, const std::string& why) {
    throw ReaderError(errc::IoFailed, "cannot map " + path.string() + ": " + why);
}
} // namespace

#ifdef _WIN32
MappedFile::MappedFile(const std::filesystem::path& path, Pages) {
    HANDLE file = CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) ioFailed(path, "open failed (" + std::to_string(GetLastError()) + ")");
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        ioFailed(path, "size unknown");
    }
    size_ = static_cast<size_t>(size.QuadPart);
    if (size_ > 0) {
        HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (!mapping) {
            CloseHandle(file);
            ioFailed(path, "CreateFileMapping failed (" + std::to_string(GetLastError()) + ")");
        }
        // The view keeps the mapping alive, so both handles can be closed once it exists.
        data_ = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
        CloseHandle(mapping);
        if (!data_) {
            CloseHandle(file);
            ioFailed(path, "MapViewOfFile failed (" + std::to_string(GetLastError()) + ")");
        }
    }
    CloseHandle(file);
}

MappedFile::~MappedFile() {
    if (data_) UnmapViewOfFile(data_);
}
#else
MappedFile::MappedFile(const std::filesystem::path& path, Pages pages) {
    // Non-blocking: a pipe put in the table's place is refused below instead of waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) ioFailed(path, std::strerror(errno));
    // Closes the descriptor on every way out, thrown errors included; the map stays valid without
    // it.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) ioFailed(path, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) ioFailed(path, "not a regular file");
    size_ = static_cast<size_t>(st.st_size);
    // mmap refuses a length of 0; data_ stays null, which the destructor takes as nothing to undo.
    if (size_ == 0) return;
    installMappedReadHandler();
    void* p = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) ioFailed(path, std::strerror(errno));
    data_ = static_cast<const char*>(p);
    registerMappedRange(data_, size_);
    // Tables are read in long walks (the chapter list, the full-text scan): in large pages the first
    // walk reads the disk in long runs and the next ones map the cached file cheaply.
    if (pages == Pages::Large) adviseLargePages(bytes());
}

MappedFile::~MappedFile() {
    if (!data_) return;
    // Comes before munmap: once unmapped, the addresses may go to another mapping, which a stale
    // range would let zeroFill overwrite.
    unregisterMappedRange(data_);
    ::munmap(const_cast<char*>(data_), size_);
}
#endif

} // namespace tavorin
