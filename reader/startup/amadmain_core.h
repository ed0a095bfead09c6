#pragma once
// The file part of the reader's start-up: the font and colour settings FONT\PRINTER.CFG, the reading
// view's style sheet html\main.css and the place of the last-book file. The window part of start-up
// (application window, screen test, player test) lives with the windows and calls amadmainFiles.

#include "reader/platform/paths.h"
#include "reader/startup/state.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavorin {

inline constexpr std::string_view kSettingsFile = "FONT\\PRINTER.CFG";
inline constexpr std::string_view kStyleSheetFile = "html\\main.css";
inline constexpr std::string_view kLastBookFile = "lastbook.rec";

// Slots 1..8 (index 0..7) of `_printer`: tree font, tree text colour, tree background, text font,
// text colour, page background, footnote font, footnote colour.
const std::vector<std::string>& defaultPrinterSettings();

// The lines of a settings file: carriage return, line feed or both end a line; a last line without
// an end counts; at most 254 characters of a line are kept (the rest of a longer line is dropped).
std::vector<std::string> readSettingsLines(std::string_view bytes);

// The settings file's bytes for slots 1..8: each line ends with CR LF. Slots beyond 8 are not written;
// missing ones are written with their defaults.
std::string settingsFileText(const std::vector<std::string>& printer);

// Missing slots 1..8 and font slots (1, 4, 7) with fewer than two commas get their defaults; slots
// that exist otherwise and slots beyond 8 stay. True when something was filled in.
bool completePrinterSettings(std::vector<std::string>& printer);

// The 35 lines of the style sheet (each ending with CR LF) for the settings: text font, size, heading
// size and weight from slot 4, colours from slots 6 (background), 5 (text) and 8 (footnotes), the
// footnote font, size and weight from slot 7. Incomplete settings are completed as above first.
std::string styleSheetText(const std::vector<std::string>& printer);

// What the file part of start-up found and did.
struct StartupFilesReport {
    enum class Settings { Read, Unreadable, Created, NotCreated } settings = Settings::Read;
    bool settingsCompleted = false; // slots were filled from the defaults in memory (file not rewritten)
    enum class StyleSheet { Existing, Written, Failed } styleSheet = StyleSheet::Existing;
    bool lastbookInTemp = false; // the current directory would not hold lastbook.rec

    // For the reader's message box when the style sheet could not be created; nothing otherwise.
    struct Message {
        std::string text; // cp1256
        int type = 16;
        std::string caption; // cp1256
    };
    std::optional<Message> message;
};

// Reads or creates the settings (the folder FONT is never created here), writes html\main.css when it
// is missing (creating the folder html), and finds the last-book file. Sets the process-wide variables
// as at start: `_printer`, `lastbook`, `tar` = today (given, for tests), everything else empty.
StartupFilesReport amadmainFiles(const PathResolver& paths, SharedState& state, const std::string& today);
StartupFilesReport amadmainFiles(const PathResolver& paths, SharedState& state);

// The two halves of amadmainFiles, for start-up, which runs the player test between them (its failure
// is logged with the date in `tar`): the process-wide variables as at start ...
void createSharedState(SharedState& state, const std::string& today);
// ... and settings, style sheet and last-book file into the variables created.
StartupFilesReport startupFiles(const PathResolver& paths, SharedState& state);

// Settings from FONT\PRINTER.CFG, or the defaults (creating the file when it does not exist).
std::vector<std::string> loadPrinterSettings(const PathResolver& paths, StartupFilesReport& report);

// Writes html\main.css from the settings when it does not exist; an existing one is not touched.
StartupFilesReport::StyleSheet writeStyleSheetIfMissing(const PathResolver& paths,
                                                        const std::vector<std::string>& printer);

// Full path of lastbook.rec as the reader's text (helpers/path_text.h): in the installation directory
// when it can be opened or created there (it is then created empty), else in the temporary directory
// (not created).
std::string locateLastbook(const PathResolver& paths, bool* inTemp = nullptr);

} // namespace tavorin
