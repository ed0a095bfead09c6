#pragma once
// Helpers shared by the catalogue benchmarks: timing, memory figures of this process, and the book
// table of their synthetic libraries.

#include "reader/library/test_support.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace tavorin::bench {

using Clock = std::chrono::steady_clock;

// Size of the synthetic libraries; a cache without the stamp file (written last) is rebuilt.
constexpr uint32_t kChapters = 200'000;
constexpr uint32_t kBooks = 2'000;
inline const char* const kStamp = "complete-v1";

// Wider than the tests' fields, as large real libraries have them.
inline constexpr schema::Widths kWidths{
    .code = 10, .bookName = 80, .writer = 60, .publisher = 60, .number = 5, .chapterName = 80};

// The middle value (of an odd count; the upper middle of an even one).
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// A figure of /proc/self/status in kB ("VmRSS", "RssAnon", ...); -1 when absent.
inline long statusKb(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    const std::string want = std::string(key) + ":";
    while (std::getline(f, line))
        if (line.compare(0, want.size(), want) == 0) return std::stol(line.substr(want.size()));
    return -1;
}

// Binds the calling process to one CPU (-1: left as it is).
inline void bindTo(int cpu) {
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// Writes the file's dirty pages and drops its pages from the page cache; other files keep theirs.
inline void evict(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// Reads a file once so that timed runs find it in the page cache.
inline void warm(const std::filesystem::path& file) {
    std::ifstream f(file, std::ios::binary);
    static std::vector<char> buffer(1 << 20);
    while (f.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || f.gcount() > 0) {
    }
}

inline std::string bookCode(uint32_t book) {
    return "S" + std::to_string(100000 + book);
}

// kBooks books, numbered from 1 in IDALL; lan gives each book's LAN.
template <class Lan> void writeBooks(const std::filesystem::path& file, Lan lan) {
    std::vector<test::Row> rows;
    rows.reserve(kBooks);
    for (uint32_t b = 0; b < kBooks; ++b)
        rows.push_back(
            {{bookCode(b), "Book " + std::to_string(b), "", "", lan(b), std::to_string(b + 1), "0", "0"}});
    test::writeTable(file, schema::libMainFields(kWidths), rows);
}

} // namespace tavorin::bench
