#pragma once
// The menu movie's commands (a command and its arguments, as the movie sends them) turned into what the
// menu window does next. The state changes happen here; the window plays sounds and opens windows.

#include "reader/platform/error.h"
#include "reader/platform/paths.h"
#include "reader/startup/state.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavorin {

enum class MenuAction { none, exit, minimize, openHelp, openSettings, openLibrary };

struct MenuOutcome {
    MenuAction action = MenuAction::none;
    // Reading the last-book file failed ("menu3"): the window hands it to the error trap, then opens
    // the library with no book chosen.
    std::optional<ReaderError> failure;
};

// Reads the whole text of the last-book file at the given path (a reader text, as `lastbook` holds it);
// throws ReaderError when it cannot.
using LastBookReader = std::function<std::string(const std::string& path)>;

// The reader of the real file: code 1 (file not found) when it is missing or unreadable.
std::string readLastBookFile(const std::string& path);

// Empties `booklink` and `BackForwardHelp` first, then:
// - command "fscommand" (exact, trailing blanks aside; letter case counts) chooses by the arguments:
//   "exit", "mini", "menu1" (help_n = help\aboutSoftware.htm), "menu2", "menu3" (booklink = "###" and
//   the last-book file's text), "aboutus" (help_n = help\AboutUs.htm), "mainlib"; anything else: none;
// - any other command containing "all", else "persian", else "ababic" sets booklink to "idall = N",
//   "idpersian = N" or "idarabic = N" and opens the library; N is the arguments with every occurrence
//   of that word removed, read as a number, whole part, plus 1.
// help_n is the full path of the page in the folder help of the installation directory.
MenuOutcome menuCommand(std::string_view command, std::string_view arguments, SharedState& state,
                        const PathResolver& paths, const LastBookReader& readLastBook = readLastBookFile);

// N of the book commands: the arguments without the word, read as a number, whole part plus 1.
std::string bookNumber(std::string_view arguments, std::string_view word);

} // namespace tavorin
