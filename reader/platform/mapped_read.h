#pragma once
// Reads of memory-mapped files that may fault. A file that shrinks while it is mapped (a copy replaced,
// a disc ejected) turns the next read past its new end into SIGBUS, which would end the reader.
// readMapped runs a read under a guard of the calling thread: a fault inside it ends the read there and
// readMapped returns false, so the caller can treat the record as unreadable and go on.
//
// The read is left where it faulted, without unwinding: it may only read memory and set plain values
// (no allocation, no object that needs its destructor). Exceptions it throws pass through as usual.

#include <cstddef>
#include <filesystem>
#include <string_view>
#ifndef _WIN32
#include <csetjmp>
#endif

namespace tavorin {

namespace detail {
struct MappedReadGuard {
#ifndef _WIN32
    sigjmp_buf env;
#endif
    MappedReadGuard* outer = nullptr;
};
MappedReadGuard* mappedReadGuard() noexcept;
void setMappedReadGuard(MappedReadGuard* guard) noexcept;
} // namespace detail

// Installs the fault handler once for the process; whoever maps a file calls it.
void installMappedReadHandler();

// A mapped file's range, registered while it is mapped. A fault inside a registered range outside
// any guard (a walk over the records of a table whose file was cut) reads zeros from there on, so
// that the reader lives; a fault elsewhere goes to the handler that was there before (or ends the
// process as without one). At most a few dozen ranges are registered at once; more go unregistered.
void registerMappedRange(const void* begin, size_t size) noexcept;
void unregisterMappedRange(const void* begin) noexcept;

template <class Read> bool readMapped(Read&& read) {
#ifdef _WIN32
    // Windows refuses to shorten a mapped file; a vanished disc is not caught here.
    read();
    return true;
#else
    detail::MappedReadGuard guard;
    guard.outer = detail::mappedReadGuard();
    // The signal mask is not saved: the handler runs with SIGBUS unblocked, so nothing to restore.
    if (sigsetjmp(guard.env, 0) != 0) {
        detail::setMappedReadGuard(guard.outer);
        return false;
    }
    detail::setMappedReadGuard(&guard);
    try {
        read();
    } catch (...) {
        detail::setMappedReadGuard(guard.outer);
        throw;
    }
    detail::setMappedReadGuard(guard.outer);
    return true;
#endif
}

// Lets the pages of a mapped range that have been read go from the process's resident memory (they
// stay in the page cache): a page builder that has copied a long text need not hold it twice.
void releaseMappedPages(std::string_view mapped) noexcept;

// Asks for a mapped file to be held in large pages where the system can: a fault in a part not yet
// read reads the file ahead in large pieces (so that the disk sees long runs even while several
// threads fault in their own parts), the cached file stays in large pages, and a read of it is
// mapped a large page at a time. Nothing changes where the system cannot.
void adviseLargePages(std::string_view mapped) noexcept;
// The size of those large pages (a release of part of one maps the rest again in small pages).
constexpr size_t kLargePage = size_t{2} << 20;

// A read-only map of a whole file. An empty file maps to an empty view. The file may shrink under the
// map: its bytes are read through readMapped, or read as zeros past the cut (the range is registered).
// Throws ReaderError (IoFailed) when the file cannot be opened or mapped, or is no regular file.
class MappedFile {
public:
    // Large pages suit files read in long walks; a file read at scattered places maps small pages.
    enum class Pages { Large, Small };
    MappedFile() = default;
    explicit MappedFile(const std::filesystem::path& path, Pages pages = Pages::Large);
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::string_view bytes() const { return {data_, size_}; }

private:
    const char* data_ = nullptr;
    size_t size_ = 0;
};

} // namespace tavorin
