#pragma once
// The page tools' logic without the HTML engine: a passage copied into the notes buffer.

#include <string>
#include <string_view>

namespace tavorin {

// The line written after every passage in the notes buffer: 27 hyphens.
inline constexpr std::string_view kPassageSeparator = "---------------------------";

// fishtext with the passage appended: cleaned by sp4, then CR, the separator line and CR.
std::string appendPassage(std::string_view fishtext, std::string_view passage);

} // namespace tavorin
