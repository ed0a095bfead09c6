#pragma once
// The notepad's logic without the toolkit: the notes as the edit box shows them and back, the default
// file name, the format a path chooses, the HTML file, plain text files, and the notes buffer shared
// by the open notepads and the browser's copy tool.

#include "reader/startup/state.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavorin {

// Whether passages copied into the notes take the line naming their book and chapter: the user's
// choice (the notepad's check box), kept in the user's state folder; off until made.
inline constexpr std::string_view kPassagesFile = "passages.json";
bool sourceLineWanted(const std::filesystem::path& folder);
bool setSourceLineWanted(const std::filesystem::path& folder, bool wanted);

// Empty, or only blanks, tabs and line breaks: Save refuses it.
bool notesEmpty(std::string_view text);

// "notepad_" and the last eight characters of the solar date (m2sh), blanks as "0" and "/" as "-":
// 1388/ 5/ 3 gives notepad_88-05-03.
std::string defaultNotesName(std::string_view m2shDate);

enum class NotesFormat { None, Txt, Xls, Doc, Htm };
// Save: the first of ".TXT", ".XLS", ".DOC", ".HTM" found anywhere in the upper-cased path.
NotesFormat saveFormat(std::string_view upperPath);
// Open: the first of ".TXT", ".DOC", ".HTM" (".HTML" holds ".HTM").
NotesFormat openFormat(std::string_view upperPath);

// The path upper-cased as Save and Open use it. The format is read from the whole path upper-cased;
// the file is written under the upper-cased file name in its folder as it exists on disk (folders
// found without regard to letter case; on Linux an upper-cased folder would be another folder), and a
// file that exists there under another letter case is that same file.
struct NotesPath {
    std::string upper;          // the whole path in capitals (ASCII letters), for the format
    std::filesystem::path file; // where the file is written or read
};
NotesPath upperNotesPath(const std::filesystem::path& chosen);

// The lines of the notes: a carriage return, with or without a line feed after it, ends a line, and
// so does a lone line feed (the text the HTML engine hands over on Linux). A break at the very end
// adds no line.
std::vector<std::string> notesLines(std::string_view text);

// The HTML file of the notes: the nine head lines, "<BR>" and each line unescaped, the two closing
// lines; every line ends with CR LF.
std::string notesHtml(std::string_view text);

// The edit box shows every line break as a line feed. What it holds goes back with the line breaks the
// notes had at the same places (a break added by the user is CR LF), so that an unedited box gives
// back the very bytes it was given.
std::string boxDisplay(std::string_view notes);
std::string notesFromBox(std::string_view box, std::string_view original);

// Text that an outside program hands over with line feeds, with Windows line ends (CR LF).
std::string withCrLf(std::string_view text);

// The notes buffer as one notepad sees it. The Close of a notepad that was edited puts its box into
// fishtext; passages the browser appended to fishtext while the notepad was open are kept behind the
// box's text instead of being dropped. When another notepad replaces fishtext meanwhile (its Open,
// Clear or Close), the later action wins; passages appended after this notepad opened stay either way.
class NotesWatch {
public:
    explicit NotesWatch(SharedState& state);
    ~NotesWatch();
    NotesWatch(const NotesWatch&) = delete;
    NotesWatch& operator=(const NotesWatch&) = delete;

    // Open and Clear: fishtext becomes text; passages appended until now are taken in by the text.
    void replace(const std::string& text);
    // Close: fishtext becomes the box's text and the passages appended since, unless it already
    // equals that (trailing blanks aside).
    void close(const std::string& box);
    // Passages the browser appended since this notepad opened (or last replaced the buffer).
    const std::string& appended();

private:
    static void takeInAppends(SharedState& state);
    SharedState& state_;
    std::string seen_;     // fishtext as this notepad last saw it
    std::string appended_; // appended since, not in the box
};

// Writes a notes file whole: a new file beside it renamed over the old name, so that a failed write
// leaves the old file as it was. False when that fails.
bool writeNotesFile(const std::filesystem::path& file, std::string_view bytes);

} // namespace tavorin
