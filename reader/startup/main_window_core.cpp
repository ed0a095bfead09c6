#include "reader/startup/main_window_core.h"

#include "reader/helpers/path_text.h"
#include "reader/helpers/text.h"
#include "reader/platform/files.h"

#include <cmath>
#include <cstdio>

namespace tavorin {

namespace {

struct BookWord {
    std::string_view word;
    std::string_view prefix;
};

// Checked in this order: a command holding both "all" and "persian" is taken as "all". "ababic" is
// what the movie sends for its Arabic list.
constexpr BookWord kBookWords[] = {
    {"all", "idall = "}, {"persian", "idpersian = "}, {"ababic", "idarabic = "}};

std::string helpPage(const PathResolver& paths, std::string_view page) {
    std::string rel = "help\\";
    rel += page;
    return pathText(paths.resolve(rel));
}

} // namespace

std::string readLastBookFile(const std::string& path) {
    // A record number; the file may lie in a folder others write to: only a file of its own kind and
    // size is read there.
    constexpr size_t kLastBookFileLimit = 4096;
    const std::filesystem::path file = textPath(path);
    if (auto text = readRegularFile(file, kLastBookFileLimit)) return *text;
    throw ReaderError(errc::FileNotFound, "File '" + file.string() + "' does not exist.");
}

std::string bookNumber(std::string_view arguments, std::string_view word) {
    double n = std::trunc(val(replaceAll(arguments, word, "")));
    if (!std::isfinite(n)) n = 0; // no catalogue number is that large: no number at all
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", n + 1);
    return buf;
}

MenuOutcome menuCommand(std::string_view command, std::string_view arguments, SharedState& state,
                        const PathResolver& paths, const LastBookReader& readLastBook) {
    state.booklink.clear();
    state.BackForwardHelp.clear();
    MenuOutcome out;

    if (textEquals(command, "fscommand")) {
        if (textEquals(arguments, "exit")) {
            out.action = MenuAction::exit;
        } else if (textEquals(arguments, "mini")) {
            out.action = MenuAction::minimize;
        } else if (textEquals(arguments, "menu1")) {
            state.help_n = helpPage(paths, "aboutSoftware.htm");
            out.action = MenuAction::openHelp;
        } else if (textEquals(arguments, "menu2")) {
            out.action = MenuAction::openSettings;
        } else if (textEquals(arguments, "menu3")) {
            try {
                state.booklink = "###" + readLastBook(state.lastbook);
            } catch (const ReaderError& e) {
                out.failure = e;
            } catch (const std::exception& e) {
                out.failure = ReaderError(errc::IoFailed, e.what());
            }
            out.action = MenuAction::openLibrary;
        } else if (textEquals(arguments, "aboutus")) {
            state.help_n = helpPage(paths, "AboutUs.htm");
            out.action = MenuAction::openHelp;
        } else if (textEquals(arguments, "mainlib")) {
            out.action = MenuAction::openLibrary;
        }
        return out;
    }

    for (const BookWord& b : kBookWords) {
        if (command.find(b.word) != std::string_view::npos) {
            state.booklink = std::string(b.prefix) + bookNumber(arguments, b.word);
            out.action = MenuAction::openLibrary;
            break;
        }
    }
    return out;
}

} // namespace tavorin
