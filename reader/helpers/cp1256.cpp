/*
 * Converts between single-byte code page 1256 text, UTF-8 and UTF-32, with one 256-entry table
 * behind both directions. Decoding indexes the table; encoding looks characters up in a reverse
 * map built from it, and a bitmap built from it tells heldAsReference which characters have a
 * byte. UTF-8 input is decoded to UTF-32 first, and the choice of a substitute byte or a reference
 * is made there, in fromUnicode. toUtf8 decodes byte by byte, while textToUnicode and textToUtf8
 * also turn numeric references into their characters.
 */
#include "reader/helpers/cp1256.h"

#include <array>
#include <unordered_map>

namespace tavorin::cp1256 {
namespace {

// The whole code page, byte by byte. The vowel-mark bytes 0xF0..0xFA are interleaved with Latin letters,
// so decoding must go through the table, never through ranges.
constexpr std::array<char16_t, 256> kTable = {
    0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007, 0x0008, 0x0009, 0x000A, 0x000B, 0x000C,
    0x000D, 0x000E, 0x000F, 0x0010, 0x0011, 0x0012, 0x0013, 0x0014, 0x0015, 0x0016, 0x0017, 0x0018, 0x0019,
    0x001A, 0x001B, 0x001C, 0x001D, 0x001E, 0x001F, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026,
    0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033,
    0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040,
    0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D,
    0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A,
    0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074,
    0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x007F, 0x20AC, 0x067E,
    0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0679, 0x2039, 0x0152, 0x0686, 0x0698,
    0x0688, 0x06AF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x06A9, 0x2122, 0x0691, 0x203A,
    0x0153, 0x200C, 0x200D, 0x06BA, 0x00A0, 0x060C, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8,
    0x00A9, 0x06BE, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5,
    0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x061B, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x061F, 0x06C1, 0x0621, 0x0622,
    0x0623, 0x0624, 0x0625, 0x0626, 0x0627, 0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F,
    0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x00D7, 0x0637, 0x0638, 0x0639, 0x063A, 0x0640,
    0x0641, 0x0642, 0x0643, 0x00E0, 0x0644, 0x00E2, 0x0645, 0x0646, 0x0647, 0x0648, 0x00E7, 0x00E8, 0x00E9,
    0x00EA, 0x00EB, 0x0649, 0x064A, 0x00EE, 0x00EF, 0x064B, 0x064C, 0x064D, 0x064E, 0x00F4, 0x064F, 0x0650,
    0x00F7, 0x0651, 0x00F9, 0x0652, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x06D2,
};

// The map is filled from kTable on the first call and shared by later ones. The language runs the
// initialiser of a local static once, even when several threads race to the first call.
const std::unordered_map<char32_t, unsigned char>& reverseTable() {
    static const auto map = [] {
        std::unordered_map<char32_t, unsigned char> m;
        for (int b = 0; b < 256; ++b)
            m.emplace(kTable[b], static_cast<unsigned char>(b));
        return m;
    }();
    return map;
}

// The zero-width non-joiner U+200C and the digits lie outside these ranges, so either one ends a
// word for the yeh rule in fromUnicode.
bool isArabicLetter(char32_t c) {
    // Letters that join: the Arabic block's letters and the Persian additions.
    return (c >= 0x0620 && c <= 0x064A) || (c >= 0x0671 && c <= 0x06D3) || c == 0x06D5;
}

// Vowel marks sit on a letter without ending the word, so fromUnicode skips them when it looks for
// the letter after a yeh.
bool isMark(char32_t c) {
    return (c >= 0x064B && c <= 0x065F) || c == 0x0670;
}

// Broken input does not stop the decoding: a byte that starts no valid sequence gives one U+FFFD
// and the scan moves on by that single byte, so the next good character is found again. E2 82 41
// gives U+FFFD, U+FFFD, "A".
std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The leading one bits of the first byte give the length; a stray continuation byte or
        // F8..FF gives 0. The length is tested against the end of s before the loop below reads
        // the continuation bytes.
        int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const auto cb = static_cast<unsigned char>(s[i + k]);
            if ((cb & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: for DB 8C, c starts as 0x1B and becomes 0x6CC.
            c = (c << 6) | (cb & 0x3F);
        }
        // Only the shortest form of a character is UTF-8: an overlong one (C0 BC for "<") would slip
        // markup or a path separator past a check of the bytes.
        constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || c < kSmallest[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        out += c;
        i += len;
    }
    return out;
}

// One bit per character: word c / 64, bit c % 64, so U+067E is bit 62 of word 25. The array ends
// at U+2200, so a table entry at or above that would index past it.
constexpr std::array<uint64_t, 0x2200 / 64> heldBits() {
    std::array<uint64_t, 0x2200 / 64> bits{};
    for (char16_t c : kTable)
        bits[c >> 6] |= uint64_t{1} << (c & 63);
    return bits;
}

} // namespace

namespace detail {
// The initialiser is a constant expression, so the bitmap is in place before dynamic initialisers
// in other source files run.
const std::array<uint64_t, 0x2200 / 64> kHeld = heldBits();
} // namespace detail

// Writes the shortest form for the size of c (U+06CC becomes DB 8C). c is not checked: a surrogate
// or a value above U+10FFFF would be written as invalid UTF-8.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char32_t toUnicode(unsigned char byte) {
    return kTable[byte];
}

// References are left as they stand here: "&#1648;" comes out as the same seven characters. Use
// textToUtf8 where they must be read.
std::string toUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes)
        appendUtf8(out, kTable[b]);
    return out;
}

bool insideReference(std::string_view text, size_t i) {
    if (i == 0 || i >= text.size()) return false;
    // The '&' lies at most 9 bytes before the last byte of a reference.
    for (size_t start = i > 9 ? i - 9 : 0; start < i; ++start)
        if (text[start] == '&') {
            // An '&' that starts no reference does not end the search, since a later one may. In
            // "a&#1648;b" the reference starts at 1 with n = 7, so positions 2 to 7 are inside and
            // 8 is not.
            const size_t n = referenceAt(text, start);
            if (n && start + n > i) return true;
        }
    return false;
}

// c is written without a check. The caller tests heldAsReference first; otherwise referenceAt
// would not read the result back.
void appendReference(std::string& out, char32_t c) {
    out += "&#";
    out += std::to_string(static_cast<unsigned long>(c));
    out += ';';
}

std::u32string textToUnicode(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t c = 0;
        // A whole reference is consumed as one character. Anything else passes byte by byte, so
        // "&#38;" stays five characters.
        if (const size_t n = bytes[i] == '&' ? referenceAt(bytes, i, &c) : 0) {
            out += c;
            i += n;
        } else {
            out += kTable[static_cast<unsigned char>(bytes[i++])];
        }
    }
    return out;
}

std::string textToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char32_t c : textToUnicode(bytes))
        appendUtf8(out, c);
    return out;
}

// The order of the tests matters: an exact byte wins, then the best-fit substitutes, then the
// reference, then '?'. The output can be longer than the input, as U+06C0 takes three bytes and a
// reference up to ten.
std::string fromUnicode(std::u32string_view text, Unmapped unmapped) {
    const auto& rev = reverseTable();
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (auto it = rev.find(c); it != rev.end()) {
            out += static_cast<char>(it->second);
        } else if (c == 0x06CC) {
            // Persian yeh: the final form's byte at the end of a word, the medial yeh elsewhere.
            size_t next = i + 1;
            while (next < text.size() && isMark(text[next]))
                ++next;
            // A yeh, a vowel mark and then an alef gives 0xED, because the mark is skipped. A yeh
            // before a blank, U+200C or the end of the text gives 0xEC.
            const bool wordGoesOn = next < text.size() && isArabicLetter(text[next]);
            out += static_cast<char>(wordGoesOn ? 0xED : 0xEC);
        } else if (c == 0x06C0) {
            out += "\xE5\x9D\xED";
        } else if (c >= 0x06F0 && c <= 0x06F9) {
            out += static_cast<char>('0' + (c - 0x06F0));
        } else if (c >= 0x0660 && c <= 0x0669) {
            out += static_cast<char>('0' + (c - 0x0660));
        } else if (unmapped == Unmapped::Reference && heldAsReference(c)) {
            appendReference(out, c);
        } else {
            out += '?';
        }
    }
    return out;
}

std::string fromUtf8(std::string_view utf8, Unmapped unmapped) {
    return fromUnicode(decodeUtf8(utf8), unmapped);
}

// Stricter than fromUtf8: a Persian yeh or a Persian digit makes this false although it has a
// substitute byte. Invalid UTF-8 also gives false, through U+FFFD, and an empty text gives true.
bool representable(std::string_view utf8) {
    const auto& rev = reverseTable();
    for (char32_t c : decodeUtf8(utf8))
        if (!rev.contains(c)) return false;
    return true;
}

} // namespace tavorin::cp1256
