#include "setup/form1_core.h"

#include <filesystem>

namespace tavorin::setup {

std::optional<std::string> installedProgram(installkit::Platform& platform, const FixedNames& names) {
    const std::string key = kUninstallKey + names.productName;
    if (!platform.registry->keyExists(installkit::Root::LocalMachine, key)) return std::nullopt;
    const auto value = platform.registry->read(installkit::Root::LocalMachine, key, "MainProgram");
    if (!value || value->empty()) return std::nullopt;
    const std::string file = platform.files->resolve(*value);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

bool startInstalled(installkit::Platform& platform, const std::string& program) {
    return platform.shell->startProgram(program, std::filesystem::path(program).parent_path().string());
}

} // namespace tavorin::setup
