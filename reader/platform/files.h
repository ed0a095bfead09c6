#pragma once
// Whole-file operations of the reader's cores. Each opens, does its work and closes; none throws.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavorin {

enum class CreateResult { Created, Exists, Failed };

// Creates the file exclusively (never through an existing file or link) and writes bytes into it.
// A file that was created but could not be written completely is removed again and reported Failed.
CreateResult createNewFile(const std::filesystem::path& path, std::string_view bytes);

// Appends bytes at the end of a regular file, creating it when it is missing. A link in its place is
// not followed and a pipe or a device is not written (both give false), and the open never blocks.
// False when that fails.
bool appendToFile(const std::filesystem::path& path, std::string_view bytes);

// Replaces the whole content (creating the file when it is missing). False when that fails.
// Writes through an existing file or link: only for the reader's own folders.
bool writeWholeFile(const std::filesystem::path& path, std::string_view bytes);

// Replaces the file as a whole, also in a folder others may write to: the bytes go into a new file
// beside it, created exclusively, which is then renamed over the old name. An existing link there is
// replaced itself, never followed, and readers see either the old or the new content. False when
// that fails (the old file is then left as it was, and no new file stays behind).
bool replaceWholeFile(const std::filesystem::path& path, std::string_view bytes);

// Whether a link in the place of a file read is followed (to a regular file) or refused; refused for
// files in folders others may write to.
enum class Links { Follow, Refuse };

// What a whole-file read takes at most unless told otherwise: no small file of the reader comes near.
inline constexpr size_t kWholeFileLimit = 64u << 20;

// The whole content of a regular file of at most limit bytes; nothing when the file is missing, cannot
// be read, holds more than limit bytes, or is no regular file. A pipe, a device or a folder is never
// read and the open never blocks, so no file can hang or flood the reader. Never throws.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, size_t limit = kWholeFileLimit,
                                         Links links = Links::Follow);

// The same for a file that must be no link: for files in folders others may write to.
inline std::optional<std::string> readRegularFile(const std::filesystem::path& path,
                                                  size_t limit = kWholeFileLimit) {
    return readWholeFile(path, limit, Links::Refuse);
}

// Erases the file (a link itself, never what it points to) when the name is not empty and names a
// file or link; a folder is left alone. Never throws.
void eraseFile(const std::filesystem::path& name);

// Opens the file for reading and writing, creating it empty when it is missing, and closes it again:
// whether the reader may keep the file there. Only a regular file counts; a link in its place is not
// followed (nothing is created where it points) and the open never blocks.
bool canOpenOrCreate(const std::filesystem::path& path);

} // namespace tavorin
