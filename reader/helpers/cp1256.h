#pragma once
// Windows code page 1256: the reader's text inside the cores is single-byte cp1256 (std::string).
// Conversion happens only at the boundary to the toolkit (Unicode) and to UTF-8 output.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavorin::cp1256 {

namespace detail {
// Bit c: the code page holds the character c (every one it holds lies below U+2200).
extern const std::array<uint64_t, 0x2200 / 64> kHeld;
} // namespace detail

// Characters the code page lacks are held in the texts as HTML numeric character references: "&#",
// the character's number in decimal without leading zeros, ";" (superscript alef U+0670 is "&#1648;").
// Only such a reference, of a character from U+00A0 up that has no byte of its own (and is neither a
// surrogate nor a noncharacter), stands for a character; any other "&#...;" is text as it stands.
// Whether c is held as a reference.
inline bool heldAsReference(char32_t c) {
    if (c < 0xA0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return false;
    return c >= 0x2200 || !((detail::kHeld[c >> 6] >> (c & 63)) & 1);
}
// The length of the reference that starts at s[i] (of n bytes), 0 when none does; its character goes
// to c. Inline and without calls: the search's vector loops read references too.
inline size_t referenceAt(const unsigned char* s, size_t n, size_t i, char32_t& c) {
    // "&#" and 3 to 7 digits: the numbers of characters from U+00A0 up.
    if (i + 6 > n || s[i] != '&' || s[i + 1] != '#' || s[i + 2] < '1' || s[i + 2] > '9') return 0;
    char32_t v = 0;
    size_t j = i + 2;
    for (; j < n && j - i < 10 && static_cast<unsigned>(s[j] - '0') < 10; ++j)
        v = v * 10 + static_cast<char32_t>(s[j] - '0');
    if (j >= n || s[j] != ';' || j - i < 5 || !heldAsReference(v)) return 0;
    c = v;
    return j + 1 - i;
}
inline size_t referenceAt(std::string_view text, size_t i, char32_t* c = nullptr) {
    char32_t v = 0;
    const size_t n = referenceAt(reinterpret_cast<const unsigned char*>(text.data()), text.size(), i, v);
    if (n && c) *c = v;
    return n;
}
// The start of the reference that ends just before s[end] (its ';' at end - 1), or npos; its
// character goes to c.
inline size_t referenceEndingAt(const unsigned char* s, size_t end, char32_t& c) {
    if (end < 6 || s[end - 1] != ';') return std::string_view::npos;
    size_t j = end - 1;
    while (j > 0 && end - 1 - j < 7 && static_cast<unsigned>(s[j - 1] - '0') < 10)
        --j;
    if (j < 2 || s[j - 1] != '#' || s[j - 2] != '&') return std::string_view::npos;
    return referenceAt(s, end, j - 2, c) == end - (j - 2) ? j - 2 : std::string_view::npos;
}
inline size_t referenceEndingAt(std::string_view text, size_t end) {
    char32_t c = 0;
    if (end > text.size()) return std::string_view::npos;
    return referenceEndingAt(reinterpret_cast<const unsigned char*>(text.data()), end, c);
}
// Whether text[i] lies inside a reference, after its first byte.
bool insideReference(std::string_view text, size_t i);
// Appends the reference of c (a character referenceAt reads back).
void appendReference(std::string& out, char32_t c);

// The Unicode character of one byte; exact on all 256 bytes.
char32_t toUnicode(unsigned char byte);

// Decodes cp1256 bytes to UTF-8.
std::string toUtf8(std::string_view bytes);

// Decodes a text of the catalogue to UTF-8 as it reads: its references as the characters they stand for.
std::string textToUtf8(std::string_view bytes);
// The same as UTF-32.
std::u32string textToUnicode(std::string_view bytes);

// What becomes of a character the code page lacks and that has no best-fit byte.
enum class Unmapped {
    Question, // '?': a text that must be plain cp1256 (file names, settings)
    Reference // its reference: a text of the catalogue's kind (search terms, notes, pages)
};

// Encodes UTF-8 to cp1256. Characters the code page lacks get the best-fit byte legacy Persian text
// uses: Persian yeh U+06CC -> 0xEC at the end of a word, 0xED elsewhere; U+06C0 -> 0xE5 0x9D 0xED;
// Persian and Arabic-Indic digits -> ASCII digits; anything else '?' or its reference.
// Invalid UTF-8 sequences become '?'.
std::string fromUtf8(std::string_view utf8, Unmapped unmapped = Unmapped::Question);

// Same, from UTF-32 (the toolkit's strings convert to it without loss).
std::string fromUnicode(std::u32string_view text, Unmapped unmapped = Unmapped::Question);

// Appends one character to UTF-8 text.
void appendUtf8(std::string& out, char32_t c);

// True when every character of utf8 has an exact (not best-fit) byte in the code page.
bool representable(std::string_view utf8);

} // namespace tavorin::cp1256
