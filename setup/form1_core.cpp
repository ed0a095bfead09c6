/*
 * Finds the installed program through its uninstall key and starts it. The stored path is resolved
 * before the file check, so a value spelled Tavorin.exe still leads to Tavorin.EXE, and a key
 * whose file was deleted counts as not installed.
 */
#include "setup/form1_core.h"

namespace tavorin::setup {

std::optional<std::string> installedProgram(installkit::Platform& platform, const FixedNames& names) {
    const std::string key = kUninstallKey + names.productName;
    if (!platform.registry->keyExists(installkit::Root::LocalMachine, key)) return std::nullopt;
    const auto value = platform.registry->read(installkit::Root::LocalMachine, key, "MainProgram");
    if (!value || value->empty()) return std::nullopt;
    const std::string file = platform.files->resolve(*value);
    if (!platform.files->isFile(file)) return std::nullopt;
    return file;
}

bool startInstalled(installkit::Platform& platform, const std::string& program) {
    return platform.shell->startProgram(program, installkit::parentFolder(program));
}

} // namespace tavorin::setup
