#pragma once
// Test helpers of setup and uninstall: a scratch home (home, XDG folders, temporary folder and the
// registry's roots inside one fresh folder below the system's temporary folder), removed at the end.

#include "installkit/linux/linux_platform.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace tavorin::test {

class ScratchHome {
public:
    explicit ScratchHome(const std::string& tempName = "tmp") {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tavorin-home-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        root_ = tmpl;
        env_.home = (root_ / "home").string();
        env_.configHome = env_.home + "/.config";
        env_.dataHome = env_.home + "/.local/share";
        env_.tempDir = (root_ / tempName).string();
        env_.machineKeys = (root_ / "machine").string();
        env_.userKeys = env_.configHome + "/tavorin/registry/HKEY_CURRENT_USER";
        std::filesystem::create_directories(env_.home);
        std::filesystem::create_directories(env_.tempDir);
    }
    ~ScratchHome() {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (!it->is_symlink())
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(root_, ec);
    }
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    const std::filesystem::path& root() const { return root_; }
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

    // Writes bytes to a file below the scratch folder, creating its folders.
    std::filesystem::path write(const std::string& rel, const std::string& bytes) const {
        const auto p = root_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

private:
    std::filesystem::path root_;
    installkit::linuxos::Environment env_;
};

inline std::string readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace tavorin::test
