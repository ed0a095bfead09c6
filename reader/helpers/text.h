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

// The letter data of every search (full text, titles, find in page). Texts hold the characters the
// code page lacks as references (cp1256.h); each reference counts as the one character it stands for.

// The Arabic vowel marks (fathatan, dammatan, kasratan, fatha, damma, kasra, shadda, sukun) and the
// tatweel, as the code page holds them. Searches pass over them where the term leaves them out.
inline constexpr std::string_view kArabicMarks = "\xF0\xF1\xF2\xF3\xF5\xF6\xF8\xFA\xDC";
// Marks held as references, passed over in the same way: the other Arabic marks (maddah, hamza above
// and below, the open tanween forms), the superscript alef and the Quranic signs (pause signs, small
// high letters, small waw and yeh, the rounded and low signs).
struct CodeRange {
    char32_t first, last;
};
inline constexpr CodeRange kReferenceMarks[] = {
    {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670}, {0x06D6, 0x06DC},
    {0x06DF, 0x06E8}, {0x06EA, 0x06ED}, {0x08D3, 0x08E1}, {0x08E3, 0x08FF},
};
// Marks that are one of the code page's marks written in another shape, and count as it: the sukun
// of the Uthmani script, and the open tanween forms (Unicode's own, and the characters the Uthmani
// Quran of the sample disc writes them with, after its font's encoding: inverted damma for the open
// fathatan, fatha with two dots for the open dammatan, subscript alef for the open kasratan).
struct MarkShape {
    char32_t written;
    unsigned char mark; // the code page's byte
};
inline constexpr MarkShape kMarkShapes[] = {
    {0x06E1, 0xFA}, // small high dotless head of khah: sukun
    {0x08F0, 0xF0}, // open fathatan
    {0x08F1, 0xF1}, // open dammatan
    {0x08F2, 0xF2}, // open kasratan
    {0x0657, 0xF0}, // inverted damma as the open fathatan
    {0x065E, 0xF1}, // fatha with two dots as the open dammatan
    {0x0656, 0xF2}, // subscript alef as the open kasratan
};
// A bare alef typed without marks also stands for the alef forms (hamza above, hamza below, madda).
inline constexpr unsigned char kAlef = 0xC7;
inline constexpr std::string_view kAlefForms = "\xC3\xC5\xC2";
inline constexpr unsigned char kAlefMadda = 0xC2, kAlefHamza = 0xC3, kYehHamza = 0xC6;
inline constexpr char32_t kSuperscriptAlef = 0x0670;
// Spellings of the Uthmani script that a letter typed without marks stands for besides itself and its
// forms: the characters written, in order, the marks between them passed over. A spelling that begins
// with a mark (the superscript alef, the hamza written on a tatweel) is read among the marks of the
// letter before it. (A letter with spellings is the search's probe letter only where the term leaves
// no better one, as its spellings are looked for apart: yeh and the common letters keep none, so that
// Persian text is searched as fast as before.)
struct Spelling {
    unsigned char typed; // a byte of the term, as sp2 leaves it
    std::u32string_view written;
};
inline constexpr Spelling kSpellings[] = {
    {kAlef, U"\u0671"},            // alef wasla: ٱلكتب for الكتب
    {kAlef, U"\u0670"},            // superscript alef: كتٰب for كتاب
    {kAlef, U"\u0648\u0670"},      // waw carrying it: صلوٰة for صلاة
    {kAlef, U"\u0649\u0670"},      // alef maksura carrying it: موسىٰ for موسا
    {kAlefMadda, U"\u0621\u0627"}, // hamza and alef: ءامنوا for آمنوا
    {kAlefMadda, U"\u0654\u0627"}, // hamza on a tatweel and alef: فـَٔامنوا for فآمنوا
    {kAlefHamza, U"\u0654"},       // hamza on a tatweel: يسـَٔلونك for يسألونك
    {kAlef, U"\u0654"},            // and for the bare alef that stands for alef hamza
    {kYehHamza, U"\u0654"},        // and for yeh hamza: سيّـَٔة for سيئة
};

// Whether a text holds a reference of one of kReferenceMarks (the page then needs the marks fonts).
bool markHeldAsReference(std::string_view text);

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
