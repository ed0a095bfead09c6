/*
 * Works out the address a help window shows and tidies up when the window closes, with help_n in
 * the shared state carrying the page from the first step to the second.
 */
#include "reader/help/help_main_core.h"

#include "reader/helpers/path_text.h"
#include "reader/helpers/text.h"
#include "reader/platform/files.h"

#include <algorithm>

namespace tavorin {

namespace fs = std::filesystem;

std::string helpAddress(SharedState& state, std::string_view baseDirText) {
    if (state.help_n.empty()) {
        std::string p(baseDirText);
        if (p.empty() || (p.back() != '\\' && p.back() != '/')) p += '\\';
        state.help_n = p + "help\\index.htm";
    }
    std::string a = state.help_n;
    std::replace(a.begin(), a.end(), '\\', '/');
    return a;
}

void helpClose(SharedState& state, const fs::path& tempDir) {
    if (!state.BackForwardHelp.empty()) {
        // The comparison needs help_n in its stored form, before it is emptied below; helpAddress
        // changes slashes only in a copy.
        const std::string temp(alltrim(pathText(tempDir)));
        if (state.help_n.compare(0, temp.size(), temp) == 0) eraseFile(textPath(state.help_n));
    }
    state.BackForwardHelp.clear();
    state.help_n.clear();
}

} // namespace tavorin
