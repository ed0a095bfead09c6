#pragma once
// The user's state files that hold JSON: an object with the file's format name and version beside its
// own members, in the user's state folder (platform/user_state.h). A file that cannot be read back as
// such (cut short, damaged, another format or a version this reader does not know) is set aside, and
// the reader starts clean.

#include "reader/helpers/json.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace tavorin {

// The object of the state file `name`: nothing when there is none, or when it was damaged and has
// been set aside.
std::optional<json::Object> readStateFile(const std::filesystem::path& folder, std::string_view name,
                                          std::string_view format, int version);

// The object's text with the format and version members put in.
std::string stateFileText(json::Object members, std::string_view format, int version);

// Replaces the state file as a whole; false when it could not be written.
bool writeStateFile(const std::filesystem::path& folder, std::string_view name, json::Object members,
                    std::string_view format, int version);

// The members of a text of that format and version (an exported file read back); nothing for
// anything else.
std::optional<json::Object> parseStateText(std::string_view text, std::string_view format, int version,
                                           std::string* why = nullptr);

} // namespace tavorin
