#pragma once
// The reading view's pages without the HTML engine: the page header, the start page, page texts, the
// two temporary page files, the zoom value and the find term.

#include "reader/platform/paths.h"
#include "reader/startup/state.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavorin {

// The six header lines; the style sheet link holds the file address of html\main.css (fileUrl), which
// survives any folder name and any page charset.
std::string htmlHeader(const PathResolver& paths);

// What every page ends with, after its body.
inline constexpr std::string_view kPageEnd = "\r</body></html>";

// header + body + CR + "</body></html>".
std::string pageText(std::string_view header, std::string_view body);

// Writes the start page main.html into the temporary folder, replacing an earlier one, and returns
// its path. Throws ReaderError (IoFailed) when it cannot be written.
std::filesystem::path writeStartPage(std::string_view header, const std::filesystem::path& tempDir);

// A temporary page name as the reader's text (helpers/path_text.h): the temporary folder, the
// separator, 10 random digits and ".htm".
std::string drawPageName(const std::filesystem::path& tempDir);

// Erases the file named by name when it exists, draws a new name into name and writes text there,
// creating the file exclusively (a name that exists already is drawn again). Throws ReaderError.
void writeTempPage(std::string& name, std::string_view text, const std::filesystem::path& tempDir);

// Zoom labels and the value they give, held as decimal text; kept within what the view accepts.
enum class Zoom { Out, Normal, In };
inline constexpr int kZoomMin = 25;
inline constexpr int kZoomMax = 500;
std::string zoomValue(std::string_view current, Zoom label);

// The find term: sp2, sp4, surrounding blanks removed.
std::string findTerm(std::string_view text);

// Font of the trees and search boxes from slot 1 of _printer: the name before the first comma, the
// size from the two characters after it. Nothing when the slot is missing, empty or has no comma.
struct TreeFont {
    std::string name;
    int size = 0;
};
std::optional<TreeFont> treeFont(const std::vector<std::string>& printer);

// The enlarged copy's page text from the body's outer HTML.
std::string enlargedPageText(std::string_view header, std::string_view bodyOuterHtml);

} // namespace tavorin
