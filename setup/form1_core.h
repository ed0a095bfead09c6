#pragma once
// The welcome window's start: whether the library is installed already.

#include "setup/form3_core.h"

#include <optional>
#include <string>

namespace tavorin::setup {

// The program that the uninstall key's MainProgram names, when that file exists (found in any letter
// case); nothing when the key, the value or the file is missing.
std::optional<std::string> installedProgram(installkit::Platform& platform, const FixedNames& names = {});

// Starts the installed program in its own folder; false when it cannot be started.
bool startInstalled(installkit::Platform& platform, const std::string& program);

} // namespace tavorin::setup
