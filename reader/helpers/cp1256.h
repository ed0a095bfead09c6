#pragma once
// Windows code page 1256: the reader's text inside the cores is single-byte cp1256 (std::string).
// Conversion happens only at the boundary to the toolkit (Unicode) and to UTF-8 output.

#include <string>
#include <string_view>

namespace tavorin::cp1256 {

// The Unicode character of one byte; exact on all 256 bytes.
char32_t toUnicode(unsigned char byte);

// Decodes cp1256 bytes to UTF-8.
std::string toUtf8(std::string_view bytes);

// Encodes UTF-8 to cp1256. Characters the code page lacks get the best-fit byte legacy Persian text
// uses: Persian yeh U+06CC -> 0xEC at the end of a word, 0xED elsewhere; U+06C0 -> 0xE5 0x9D 0xED;
// Persian and Arabic-Indic digits -> ASCII digits; anything else -> '?'.
// Invalid UTF-8 sequences become '?'.
std::string fromUtf8(std::string_view utf8);

// Same, from UTF-32 (the toolkit's strings convert to it without loss).
std::string fromUnicode(std::u32string_view text);

// Appends one character to UTF-8 text.
void appendUtf8(std::string& out, char32_t c);

// True when every character of utf8 has an exact (not best-fit) byte in the code page.
bool representable(std::string_view utf8);

} // namespace tavorin::cp1256
