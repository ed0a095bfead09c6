#pragma once
// The reader's process-wide variables. One instance lives as long as the program; every window reads
// and writes it directly, by these names.

#include <string>
#include <vector>

namespace tavorin {

struct SharedState {
    std::vector<std::string> _printer; // font and colour settings, one slot per line of FONT\PRINTER.CFG
    std::string booklink;              // book selector for the next opening of the library browser
    std::string help_n;                // page the help windows show
    std::string BackForwardHelp;       // body HTML handed to the enlarged page window
    std::string fishtext;              // the notes buffer
    std::string tetr_pr;               // title of the text to print
    std::string matn_pr;               // the text to print
    std::string tar;                   // today's solar date, 10 characters
    std::string lastbook;              // full path of the last-book file

    // Reading view (library browser)
    std::string html_header;
    std::string html_content;
    std::string TempFileHtml1;
    std::string TempFileHtml2;
    std::vector<std::string> WORD_HTML; // words of the last full-text search term

    // Cancel flag of the long loop that is running; run_esc and the error trap set it.
    bool addam = false;
};

} // namespace tavorin
