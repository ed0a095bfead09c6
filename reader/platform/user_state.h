#pragma once
// The reader's own state of the user (reading positions, bookmarks, the chosen theme): small files in
// the user's config folder, never in the installation folder, which may be shared or read-only.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavorin {

// "tavorin" in $XDG_CONFIG_HOME (an absolute path), else in ~/.config; on Windows "Tavorin" in the
// user's roaming AppData. Empty when no such folder can be named (no home).
std::filesystem::path userStateFolder();

// A state file of the folder: its bytes, or nothing when it is missing or cannot be read. A link in its
// place is not followed.
std::optional<std::string> readUserState(const std::filesystem::path& folder, std::string_view name);

// Replaces the state file as a whole (the folder made, mode 0700, when missing): a crash leaves the old
// content or the new, never a cut file. False when that fails.
bool writeUserState(const std::filesystem::path& folder, std::string_view name, std::string_view bytes);

// A state file that could not be read back is moved aside (name + ".damaged", replacing an older one)
// so that the reader starts clean and the user's file is kept for a look; the reason goes to the
// standard error stream. Returns the new name, or nothing when it could not be moved.
std::optional<std::filesystem::path> setAsideUserState(const std::filesystem::path& folder,
                                                       std::string_view name, std::string_view reason);

} // namespace tavorin
