#pragma once
// Test helpers of setup and uninstall: a scratch home (home, XDG folders, temporary folder and the
// registry's roots inside one fresh folder below the system's temporary folder), removed at the end.
// On Windows the scratch folder holds the home and the temporary folder; the registry and the shell
// folders are the system's own (the tests run in a scratch Wine prefix).

#ifdef _WIN32
#include "installkit/windows/windows_platform.h"
#else
#include "installkit/linux/linux_platform.h"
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
