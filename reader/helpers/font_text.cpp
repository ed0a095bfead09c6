/*
 * Cuts a font text at its first two commas and derives the heading size and the style flags from
 * the pieces; name and size are copied without trimming.
 */
#include "reader/helpers/font_text.h"

#include "reader/helpers/text.h"

#include <cmath>

namespace tavorin {

std::optional<FontText> readFontText(std::string_view text) {
    const size_t first = text.find(',');
    if (first == std::string_view::npos) return std::nullopt;
    const size_t second = text.find(',', first + 1);
    if (second == std::string_view::npos) return std::nullopt;

    FontText f;
    f.name = std::string(text.substr(0, first));
    f.size = std::string(text.substr(first + 1, second - first - 1));
    double whole = std::trunc(val(f.size));
    // Written as a negation so that NaN also becomes 0, which keeps the cast to long long defined.
    if (!(std::fabs(whole) < 1e9)) whole = 0; // a size beyond reason is no size
    f.headingSize = std::to_string(static_cast<long long>(whole) + 2);
    const std::string_view style = text.substr(second);
    f.bold = style.find_first_of("Bb") != std::string_view::npos;
    f.italic = style.find_first_of("Ii") != std::string_view::npos;
    return f;
}

} // namespace tavorin
