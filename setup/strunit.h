#pragma once
// STRUNIT: texts cut and spliced by character positions. Positions count from 1; positions and counts
// are 8-bit values, as callers pass the low 8 bits of what they compute. Exact for texts of up to 255
// characters; longer texts are cut by the same rules.

#include <cstdint>
#include <string>

namespace tavorin::setup {

std::string LeftPart(const std::string& s, uint8_t n);  // the first n characters
std::string RightPart(const std::string& s, uint8_t n); // the last n characters
std::string MidPart(const std::string& s, uint8_t p, uint8_t n);
// s with n characters at p deleted and t inserted at p; p beyond the end appends t.
std::string ReplaceAt(const std::string& s, uint8_t p, uint8_t n, const std::string& t);

} // namespace tavorin::setup
