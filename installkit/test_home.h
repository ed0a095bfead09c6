#pragma once
// Test helpers of setup and uninstall: a scratch home (home, XDG folders, temporary folder and the
// registry's roots inside one fresh folder below the system's temporary folder), removed at the end.
// On Windows the scratch folder holds the home and the temporary folder; the registry and the shell
// folders are the system's own (the tests run in a scratch Wine prefix).

#ifdef _WIN32
#include "installkit/windows/windows_platform.h"
#else
#include "installkit/linux/linux_platform.h"

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#endif
#include "tests/scratch_folder.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace tavorin::test {

// A fresh folder below the system's temporary folder, removed with everything in it at the end.
class ScratchRoot : public ScratchFolder {
public:
    ScratchRoot() : ScratchFolder("tavorin-home-") {}

    const std::filesystem::path& root() const { return path(); }

    // Writes bytes to a file below the scratch folder, creating its folders.
    std::filesystem::path write(const std::string& rel, const std::string& bytes) const {
        const auto p = root() / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

#ifdef _WIN32
class ScratchHome : public ScratchRoot {
public:
    explicit ScratchHome(const std::string& tempName = "tmp") : tempDir_((root() / tempName).string()) {
        std::filesystem::create_directories(home());
        std::filesystem::create_directories(tempDir_);
    }

    std::filesystem::path home() const { return root() / "home"; }
    const std::string& tempDir() const { return tempDir_; }
    installkit::Platform platform() const { return installkit::win32::makePlatform(); }

private:
    std::string tempDir_;
};
#else
class ScratchHome : public ScratchRoot {
public:
    explicit ScratchHome(const std::string& tempName = "tmp") {
        env_.home = (root() / "home").string();
        env_.configHome = env_.home + "/.config";
        env_.dataHome = env_.home + "/.local/share";
        env_.tempDir = (root() / tempName).string();
        env_.machineKeys = (root() / "machine").string();
        env_.userKeys = env_.configHome + "/tavorin/registry/HKEY_CURRENT_USER";
        std::filesystem::create_directories(env_.home);
        std::filesystem::create_directories(env_.tempDir);
    }

    std::filesystem::path home() const { return env_.home; }
    const installkit::linuxos::Environment& env() const { return env_; }
    installkit::Platform platform() const { return installkit::linuxos::makePlatform(env_); }

    // Points this process's variables at the scratch home, for code that finds its folders itself.
    void exportToProcess() const {
        setenv("HOME", env_.home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", env_.configHome.c_str(), 1);
        setenv("XDG_DATA_HOME", env_.dataHome.c_str(), 1);
        setenv("TMPDIR", env_.tempDir.c_str(), 1);
        setenv("TAVORIN_MACHINE_REGISTRY", env_.machineKeys.c_str(), 1);
    }

private:
    installkit::linuxos::Environment env_;
};

// A file system of its own (tmpfs of a given size) mounted on a new folder, unmounted at the end.
// The test process first takes a private copy of the mount table, so that no other process sees the
// mount and it goes with the process however that ends. Mounting needs root (or the right to mount):
// failure() then says why, and the test skips.
class TmpfsMount {
public:
    TmpfsMount(const std::filesystem::path& dir, std::size_t bytes) : dir_(dir) {
        static const int isolated = [] {
            return ::unshare(CLONE_NEWNS) == 0 &&
                           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                       ? 0
                       : errno;
        }();
        std::filesystem::create_directories(dir_);
        const std::string options = "size=" + std::to_string(bytes);
        if (isolated != 0)
            failure_ = std::string("no mount table of the test's own: ") + std::strerror(isolated);
        else if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) != 0)
            failure_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    }
    ~TmpfsMount() {
        if (failure_.empty()) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    const std::filesystem::path& path() const { return dir_; }
    const std::string& failure() const { return failure_; }

private:
    std::filesystem::path dir_;
    std::string failure_;
};
#endif

inline std::string readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether pred comes true within the given seconds (another process at work), asked every 50 ms.
template <class Pred> bool waitFor(Pred pred, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return pred();
}

} // namespace tavorin::test
