#pragma once
// Test helpers shared by the reader's core tests: a fresh folder removed again at the end of a test.

#include "reader/platform/paths.h"
#include "tests/scratch_folder.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tavorin::test {

class ScratchDir : public ScratchFolder {
public:
    ScratchDir() : ScratchFolder("tavorin-test-") {}

    // Writes bytes to a file below the folder, creating its folders. rel is spelled as path::string()
    // spells it.
    std::filesystem::path write(const std::string& rel, const std::string& bytes) const {
        const auto p = path() / pathFromText(rel);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

// A symbolic link, where the system lets this process make one (Windows wants a privilege for it, Wine
// makes none); false otherwise, and a test of what links could do is skipped there.
inline bool makeSymlink(const std::filesystem::path& target, const std::filesystem::path& link) {
    std::error_code ec;
    std::filesystem::create_symlink(target, link, ec);
    return !ec;
}

inline std::string readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

#ifndef _WIN32
// Opens the far end of a pipe after a while, so that a read or write that waits for it ends (and the
// test fails) instead of hanging for good.
class PipeUnblocker {
public:
    explicit PipeUnblocker(std::filesystem::path fifo) : fifo_(std::move(fifo)) {
        thread_ = std::thread([this] {
            std::unique_lock lk(mu_);
            if (cv_.wait_for(lk, std::chrono::seconds(3), [this] { return done_; })) return;
            const int fd = ::open(fifo_.c_str(), O_RDWR | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        });
    }
    ~PipeUnblocker() {
        {
            std::lock_guard lk(mu_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    PipeUnblocker(const PipeUnblocker&) = delete;
    PipeUnblocker& operator=(const PipeUnblocker&) = delete;

private:
    std::filesystem::path fifo_;
    std::mutex mu_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};
#endif

} // namespace tavorin::test
