/*
 * Builds a new notes text from the old one and a passage, leaving both inputs unchanged.
 */
#include "reader/library/page_tools_core.h"

#include "reader/helpers/text.h"

namespace tavorin {

std::string appendPassage(std::string_view fishtext, std::string_view passage) {
    std::string out(fishtext);
    out += sp4(passage);
    out += '\r';
    out += kPassageSeparator;
    out += '\r';
    return out;
}

} // namespace tavorin
