#pragma once
// Text files of the disc, as the reader reads them (cp1256 bytes): the help and about pages, the
// caption and splash time files, and the report definition NOTEPAD2 (format in README.md).

#include <string>
#include <vector>

namespace tavorin::disc {

struct HelpPage {
    std::string file; // "help/index.htm"
    std::string bytes;
};

// credits: UTF-8 lines naming the sources of the library's texts, shown on the about page.
std::vector<HelpPage> helpPages(const std::vector<std::string>& credits);

std::string titleText();     // title.txt
std::string timerText();     // timer.txt
std::string notepadReport(); // NOTEPAD2.rpt

} // namespace tavorin::disc
