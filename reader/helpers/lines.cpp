/*
 * Walks through the bytes once, taking one line per round and then stepping over its line end.
 */
#include "reader/helpers/lines.h"

#include <algorithm>

namespace tavorin {

std::vector<std::string> splitLines(std::string_view bytes, size_t maxLine, LongLines longLines) {
    std::vector<std::string> lines;
    // A limit of 0 would keep the continue_ loop from ever advancing.
    if (maxLine == 0) maxLine = 1;
    size_t i = 0;
    while (i < bytes.size()) {
        const size_t stop = std::min(bytes.find_first_of("\r\n", i), bytes.size());
        if (longLines == LongLines::cut) {
            lines.emplace_back(bytes.substr(i, std::min(stop - i, maxLine)));
        } else {
            size_t from = i;
            // Runs at least once, so an empty line still yields an entry; with maxLine 4,
            // "abcdefghij" gives "abcd", "efgh" and "ij".
            do {
                lines.emplace_back(bytes.substr(from, std::min(stop - from, maxLine)));
                from += maxLine;
            } while (from < stop);
        }
        i = stop;
        if (i < bytes.size()) i += (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
    }
    return lines;
}

} // namespace tavorin
