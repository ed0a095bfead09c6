#pragma once
// Paths in the reader's texts. The file system names files in Unicode (UTF-8 on Linux, UTF-16 on
// Windows); the reader's texts are cp1256 (the shared state, the pages, the error log). A path enters
// a text through pathText and leaves it through textPath, and enters a page or the HTML view as a
// file address through fileUrl.

#include <filesystem>
#include <string>
#include <string_view>

namespace tavorin {

// The reader's text of a path: its Unicode name in cp1256. Characters the code page lacks get the
// codec's best-fit byte (Persian yeh -> Arabic yeh, Persian digits -> ASCII digits, others '?'), so
// the text reads right but may no longer spell the name exactly; textPath finds the file all the same.
// On Windows with the ANSI code page 1256 (which the reader asks the user to set) this is the
// path's ANSI spelling.
std::string pathText(const std::filesystem::path& path);

// The path a reader text names. Each component is the file or folder whose name spells the text: the
// name decoded from cp1256 when it exists, else the entry of that folder whose text (pathText) equals
// the component apart from the letter case of ASCII letters, so that names that lost characters to
// the code page, and names written in another letter case, are found. Components that do not exist
// keep the decoded spelling. The text may use '\' or '/'.
std::filesystem::path textPath(std::string_view text);

// The file address of a path, as written into pages and given to the HTML view: "file:///" and the
// absolute path with '/' separators, every byte of its UTF-8 form other than letters, digits, "-._~",
// '/' and a drive's ':' percent-encoded, whatever the page's own charset. Safe inside a quoted
// attribute.
std::string fileUrl(const std::filesystem::path& path);

// A reader text (cp1256) as a part of an address: its UTF-8 form percent-encoded as fileUrl does.
std::string urlPart(std::string_view text);

// The message of a failure (what the C++ library and the system write: UTF-8 on Linux; on Windows
// the ANSI code page, or UTF-8 where it names a path: utf8OfSystemText) as the reader's text.
std::string readerTextOfSystemText(std::string_view systemText);

} // namespace tavorin
