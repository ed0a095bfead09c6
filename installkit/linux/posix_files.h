#pragma once
// File helpers of the Linux side.

#include <optional>
#include <string>
#include <string_view>

namespace tavorin::installkit::linuxos {

// ASCII letters only, as Windows file and key names compare on the disc's names.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

enum class EntryKind { Any, Directory };
// The entry of dir spelled like name apart from letter case: the exact spelling wins, then the first
// in byte order, so the answer does not hang on the order the folder lists its entries.
std::optional<std::string> matchEntry(const std::string& dir, const std::string& name, EntryKind kind);

// Replaces path by a file holding text, through a new file renamed over it; 0 or the error number.
int replaceFile(const std::string& path, std::string_view text, unsigned mode);

// Creates path as a new file holding text, never through an existing file or link; 0 or the error number.
int writeNewFile(const std::string& path, std::string_view text, unsigned mode);

// The nearest folder of path that exists (path itself when it is one); "/" at the least.
std::string nearestExisting(const std::string& path);

} // namespace tavorin::installkit::linuxos
