#pragma once
// Text taken apart into lines as the reader reads text files line by line: carriage return, line feed
// or the pair of both end a line; a last line without an end counts, a line end at the very end adds
// no line.

#include <string>
#include <string_view>
#include <vector>

namespace tavorin {

enum class LongLines {
    cut,      // only the first maxLine characters of a longer line are kept
    continue_ // every further maxLine characters continue as a further line
};

std::vector<std::string> splitLines(std::string_view bytes, size_t maxLine, LongLines longLines);

} // namespace tavorin
