#pragma once
// Reader paths are written as on the Windows disc: backslashes, any letter case ("FONT\PRINTER.CFG",
// "data\LibList"). The resolver turns them into real paths below the installation directory.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavorin {

class PathResolver {
public:
    explicit PathResolver(std::filesystem::path baseDir);

    const std::filesystem::path& baseDir() const { return base_; }

    // A reader path (relative to the installation directory, or absolute) as a real path. The path is
    // split at '\' and '/'; each component that exists is matched without regard to letter case (ASCII
    // letters; the exact spelling wins, then the first in byte order), and components that do not exist
    // keep the spelling given. On Windows the path is taken as written.
    std::filesystem::path resolve(std::string_view readerPath) const;

    // Creates the folders of a reader path that are missing, with the spelling given; returns the path.
    // Throws ReaderError (code 1002) when a folder cannot be made.
    std::filesystem::path createDirectories(std::string_view readerPath) const;

    // Folders searched, after the installation directory, for a file named without a folder.
    void setSearchPath(std::vector<std::string> folders) { search_ = std::move(folders); }
    const std::vector<std::string>& searchPath() const { return search_; }

    // A bare file name looked for in the installation directory, then along the search path; a name
    // with a folder is only resolved. Only regular files are found.
    std::optional<std::filesystem::path> find(std::string_view name) const;

    // The installation directory in the system's own spelling: "D:\Lib" on Windows, "/home/user/Lib"
    // on Linux (no trailing separator). Texts of the reader (pages, the log, the shared state) take
    // paths through helpers/path_text.h instead.
    std::string baseDirText() const;

private:
    std::filesystem::path base_;
    std::vector<std::string> search_;
};

// The system's narrow text in UTF-8: file names as path::string() gives them (the file system's bytes
// on Linux, UTF-8 on Windows) and the messages of the C++ library and of the system, which name files
// so. On Linux the text itself; on Windows the text itself where it is UTF-8, else read in the ANSI
// code page.
std::string utf8OfSystemText(std::string_view text);

// A path from its text as path::string() gives it, read as utf8OfSystemText reads it, without the
// standard library's narrow conversion, which on Windows takes the bytes one by one.
std::filesystem::path pathFromText(std::string_view text);

// A Windows share (\\server\share\...); never on Linux. The standard library of the Windows build
// takes such a path for a folder of the current drive: making it absolute or normal loses the share.
bool isSharePath(const std::filesystem::path& path);

// How the components of a path text are spelled when the text is not in the system's own spelling
// (pathFromText): the file name a component's text stands for, and the text that an entry's file name
// gives (to which the component is compared). Without one, a text is the system's own spelling.
struct NameSpelling {
    std::filesystem::path (*name)(std::string_view text);
    std::string (*text)(const std::filesystem::path& name);
};

// The entry of dir spelled like name apart from the letter case of ASCII letters: the exact spelling
// wins, then the first in byte order, so that the answer does not depend on the order the folder lists
// its entries. RegularFile counts only regular files (a link to one included); Any counts every entry.
// With a spelling, name is such a text and the entries are compared by the texts their names give.
enum class EntryKind { Any, RegularFile };
std::optional<std::filesystem::path> findIgnoringCase(const std::filesystem::path& dir, std::string_view name,
                                                      EntryKind kind, const NameSpelling* spelling = nullptr);

// A path text (split at '\' and '/') resolved one component at a time, from dir or, for an absolute
// text, from its root: each component that exists is found as findIgnoringCase finds it, and the
// components from the first missing one on keep the spelling given.
std::filesystem::path resolveText(const std::filesystem::path& dir, std::string_view text,
                                  const NameSpelling* spelling = nullptr);

// The system's temporary directory (no trailing separator).
std::filesystem::path systemTempDirectory();

// The reader's temporary folder (no trailing separator): the start page, the temporary pages and the
// last-book file that the installation folder cannot hold live here. On Linux it is a folder of the
// user's own, so that names another user made first in the shared folder neither lock the reader out
// nor redirect its files: "tavorin" in XDG_RUNTIME_DIR where that exists, else "tavorin-" and the
// user's number in the system's temporary directory; a folder of that name that is not the user's, is
// a link or is open to others is never used (a fresh folder of the user's own takes its place for the
// run). On Windows the system's temporary directory is the user's own already.
std::filesystem::path tempDirectory();

// The folder tempDirectory() picks, below the given system temporary directory and runtime directory
// (empty: none). Creates it (mode 0700) when missing; nothing when no folder of the user's own can be
// had. Linux only.
std::optional<std::filesystem::path> ownTempFolder(const std::filesystem::path& systemTemp,
                                                   const std::filesystem::path& runtimeDir);

// The separator the reader uses when it joins a folder and a file name in texts it composes.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

} // namespace tavorin
