#pragma once
// The scratch folder of every program's tests: a fresh folder below the system's temporary folder,
// removed with everything in it at the end.

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tavorin::test {

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix) {
        // A random name; creating the folder fails when the name is taken.
        std::mt19937_64 rng{std::random_device{}()};
        for (int i = 0; i < 100 && path_.empty(); ++i) {
            const auto p = std::filesystem::temp_directory_path() / (prefix + std::to_string(rng()));
            if (std::filesystem::create_directory(p)) path_ = p;
        }
        if (path_.empty()) throw std::runtime_error("no scratch folder");
    }
    ~ScratchFolder() {
        std::error_code ec;
        // Read-only entries made by a test must not stop the clean-up; a link's target is not ours.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (!it->is_symlink())
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The user's config folder of a test program: a scratch folder of its own, so that no test reads the
// user's own state (a remembered theme would change what the reader's windows show) or leaves any
// behind. Made first in a test program's entry.
class ScratchConfig {
public:
    ScratchConfig() { setVariable(folder_.path()); }
    const std::filesystem::path& path() const { return folder_.path(); }

private:
    static void setVariable(const std::filesystem::path& p) {
#ifdef _WIN32
        _wputenv_s(L"APPDATA", p.c_str());
#else
        ::setenv("XDG_CONFIG_HOME", p.c_str(), 1);
#endif
    }
    ScratchFolder folder_{"tavorin-config-"};
};

} // namespace tavorin::test
