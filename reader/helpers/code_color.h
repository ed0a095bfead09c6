#pragma once
// Colour numbers of the settings (red in the lowest byte, then green, then blue) as style-sheet colour
// texts "RGB(r,g,b)".

#include <string>
#include <string_view>

namespace tavorin {

// The whole part of the number is used. Blue is not limited to 255 (16777216 -> "RGB(0,0,256)").
std::string code_color(double number);

// A text is read as a number first (leading blanks skipped, up to the first character that cannot
// continue a number; no number reads as 0).
std::string code_color(std::string_view text);

} // namespace tavorin
