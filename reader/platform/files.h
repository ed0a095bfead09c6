#pragma once
// Whole-file operations of the reader's cores. Each opens, does its work and closes; none throws.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavorin {

enum class CreateResult { Created, Exists, Failed };

// Creates the file exclusively (never through an existing file or link) and writes bytes into it.
// A file that was created but could not be written completely is removed again and reported Failed.
CreateResult createNewFile(const std::filesystem::path& path, std::string_view bytes);

// Appends bytes at the end, creating the file when it is missing. False when that fails.
bool appendToFile(const std::filesystem::path& path, std::string_view bytes);

// Replaces the whole content (creating the file when it is missing). False when that fails.
// Writes through an existing file or link: only for the reader's own folders.
bool writeWholeFile(const std::filesystem::path& path, std::string_view bytes);

// Replaces the file as a whole, also in a folder others may write to: the bytes go into a new file
// beside it, created exclusively, which is then renamed over the old name. An existing link there is
// replaced itself, never followed, and readers see either the old or the new content. False when
// that fails (the old file is then left as it was, and no new file stays behind).
bool replaceWholeFile(const std::filesystem::path& path, std::string_view bytes);

// The whole content; nothing when the file cannot be opened or read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

// The whole content of a regular file that is no link; nothing for anything else (a link, a folder,
// a pipe or a device is not opened for reading at all, so it can neither hang nor flood the reader).
// For files in folders others may write to.
std::optional<std::string> readRegularFile(const std::filesystem::path& path);

// Erases the file (a link itself, never what it points to) when the name is not empty and names a
// file or link; a folder is left alone. Never throws.
void eraseFile(const std::string& name);

// Opens the file for reading and writing, creating it empty when it is missing, and closes it again:
// whether the reader may keep the file there.
bool canOpenOrCreate(const std::filesystem::path& path);

} // namespace tavorin
