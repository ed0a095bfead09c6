#pragma once
// The reader's shared text routines. Texts are cp1256 byte strings; positions are byte positions.

#include <cstdint>
#include <string>
#include <string_view>

namespace tavorin {

// Number of occurrences of needle in haystack, overlapping ones included; an empty needle counts 0.
int TADAD_(std::string_view needle, std::string_view haystack);

// A random whole number of exactly n digits (1..10) as text; the first digit is never 0.
std::string R_RAND(int n);

// The value right-aligned in exactly w characters, blanks in front, a longer text losing its front.
// A text value is trimmed of surrounding blanks first.
std::string s_p(std::string_view value, int w);
std::string s_p(long long value, int w);

// The Arabic vowel marks (fathatan, dammatan, kasratan, fatha, damma, kasra, shadda, sukun) and the
// tatweel, as the code page holds them. Searches pass over them where the term leaves them out.
inline constexpr std::string_view kArabicMarks = "\xF0\xF1\xF2\xF3\xF5\xF6\xF8\xFA\xDC";
// A bare alef typed without marks also stands for the alef forms (hamza above, hamza below, madda).
inline constexpr unsigned char kAlef = 0xC7;
inline constexpr std::string_view kAlefForms = "\xC3\xC5\xC2";

// Alef maksura (0xEC) -> yeh (0xED), keheh (0x98) -> kaf (0xDF). Same length.
std::string sp2(std::string_view text);
// The byte mapping of sp2 for one byte.
unsigned char sp2Byte(unsigned char c);

// Right-to-left mark (0xFE) and zero-width non-joiner (0x9D) -> blank. Same length.
std::string sp4(std::string_view text);

// Tags removed, RLM/ZWNJ -> blank, "&nbsp;" -> blank, "&quot;" -> '"'.
std::string html2txt(std::string_view html);

// Surrounding blanks removed (blanks only: ' ').
std::string_view alltrim(std::string_view text);
std::string_view rtrim(std::string_view text);
std::string_view ltrim(std::string_view text);

// True when the text holds nothing but blanks, tabs, carriage returns and line feeds: a footnote,
// author or publisher of that kind counts as empty.
bool blankText(std::string_view text);

// Every pair of adjacent blanks replaced by one, until no two blanks adjoin.
std::string collapseBlanks(std::string_view text);

// A number read from text: leading blanks skipped, stops at the first character that cannot continue
// a number (sign, digits, one decimal point, exponent); no number at all reads as 0.
double val(std::string_view text);

// Every occurrence of what replaced by with (non-overlapping, left to right).
std::string replaceAll(std::string_view text, std::string_view what, std::string_view with);

// Exact text equality: equal when identical apart from trailing blanks.
bool textEquals(std::string_view a, std::string_view b);

} // namespace tavorin
