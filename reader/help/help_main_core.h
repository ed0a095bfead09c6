#pragma once
// The page handling of the help window and the enlarged page window, without their widgets.

#include "reader/startup/state.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace tavorin {

// The address the help windows show: help_n (or help\index.htm below the installation directory
// when empty, which is then stored in help_n) with backslashes turned into slashes. baseDirText is
// the installation directory as the reader's text (pathText).
std::string helpAddress(SharedState& state, std::string_view baseDirText);
// Closing a help window: the enlarged copy is erased when BackForwardHelp is not empty and help_n
// begins with the temporary folder's path; both variables are emptied.
void helpClose(SharedState& state, const std::filesystem::path& tempDir);

} // namespace tavorin
