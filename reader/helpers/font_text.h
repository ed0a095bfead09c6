#pragma once
// Font texts of the settings: name, comma, size, comma, style letters ("B Lotus,14,N", "Tahoma,12,B").

#include <optional>
#include <string>
#include <string_view>

namespace tavorin {

struct FontText {
    std::string name;        // before the first comma
    std::string size;        // between the first and the second comma, unchanged (blanks included)
    std::string headingSize; // whole-number value of size, plus 2, in decimal
    bool bold = false;       // the part from the second comma on holds "B" or "b"
    bool italic = false;     // likewise "I" or "i"
};

// Nothing for a text with fewer than two commas.
std::optional<FontText> readFontText(std::string_view text);

} // namespace tavorin
