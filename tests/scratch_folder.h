#pragma once
// The scratch folder of every program's tests: a fresh folder below the system's temporary folder,
// removed with everything in it at the end.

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

} // namespace tavorin::test
