#pragma once
// The Windows side of installkit, through the Win32 API: the registry, shell links saved through
// IShellLinkA and IPersistFile, the "Shell Folders" values, the recycle bin through SHFileOperationA,
// drive space by drive number, GetTempFileNameA and a batch file started hidden with WinExec. Paths
// and texts are in the system's ANSI code page (1256 on a Persian system).

#include "installkit/platform.h"

#include <array>
#include <cstdint>
#include <string>

namespace tavorin::installkit::win32 {

Platform makePlatform();
std::unique_ptr<Registry> makeRegistry();
std::unique_ptr<Shell> makeShell();

// Text in the ANSI code page as UTF-16 and back, for the calls that want wide text.
std::wstring wideFromAnsi(std::string_view ansi);
std::string ansiFromWide(std::wstring_view wide);

// ---- drives ------------------------------------------------------------------------------------------
// The drive number of a path: its first letter's code minus 64 (A is 1), the letter taken in upper
// case; 0 and below or past Z for a path that starts with no drive letter.
int driveNumber(std::string_view path);
// Bytes free for this user and the whole size of a drive by number (0 the current drive, 1 A:, 2 B:,
// ...); -1 for a drive that cannot be read.
int64_t diskFree(int drive);
int64_t diskSize(int drive);

// ---- recycle bin ------------------------------------------------------------------------------------
// The shell file operation's source: one path ended by two NULs in a buffer of 256 bytes, so at most
// 254 characters.
inline constexpr std::size_t kRecycleBufferSize = 256;
inline constexpr std::size_t kRecyclePathLimit = kRecycleBufferSize - 2;
using RecycleBuffer = std::array<char, kRecycleBufferSize>;
// FOF_SIMPLEPROGRESS | FOF_FILESONLY | FOF_ALLOWUNDO | FOF_NOCONFIRMATION
inline constexpr unsigned kRecycleFlags = 0x1D0;
// The buffer for an absolute path; false when the path does not fit (it is never cut short: a path cut
// short could name another entry, a parent folder even).
bool fillRecycleBuffer(std::string_view path, RecycleBuffer& buffer);
// The path the recycle bin is given for path: its absolute form, or when that is longer than 254
// characters its short (8.3) form if that fits; empty when neither fits.
std::string recyclePath(const std::string& path);

// ---- clean-up batch file -----------------------------------------------------------------------------
// The six lines, each ended by CR LF: ":Label1", del "E", if Exist "E" goto Label1, cd.., rmdir "D\",
// del "B"; E = uninstaller, D = installDir. A '%' of a path is written "%%", which the command
// interpreter reads back as one '%' (a single one would start a variable's name).
std::string batchFileText(const std::string& uninstaller, const std::string& installDir,
                          const std::string& batchFile);
// A path as the command interpreter reads it from a batch file: in the OEM code page (720 on a Persian
// system), not the ANSI one the program holds it in. ASCII stays as it is; a path with a letter the OEM
// code page lacks goes by its short (8.3) name where that converts; else it stays as it is, and the
// batch file then finds nothing of that name to delete (never another file: no '?' stands in).
std::string commandInterpreterPath(const std::string& path);

} // namespace tavorin::installkit::win32
