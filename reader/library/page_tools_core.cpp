/*
 * Builds the text of the notes buffer: one function appends a cleaned passage with its separator,
 * the other makes the source line that can be passed to it.
 */
#include "reader/library/page_tools_core.h"

#include "reader/helpers/cp1256.h"
#include "reader/helpers/text.h"

namespace tavorin {

std::string appendPassage(std::string_view fishtext, std::string_view passage, std::string_view source) {
    std::string out(fishtext);
    out += sp4(passage);
    out += '\r';
    if (!source.empty()) {
        out += source;
        out += '\r';
    }
    out += kPassageSeparator;
    out += '\r';
    return out;
}

std::string passageSource(std::string_view book, std::string_view chapter) {
    std::string line = cp1256::fromUtf8("منبع: ");
    line += alltrim(book);
    // A chapter of blanks counts as none, so no comma is left at the end.
    if (!alltrim(chapter).empty()) {
        line += cp1256::fromUtf8("، ");
        line += alltrim(chapter);
    }
    return line;
}

} // namespace tavorin
