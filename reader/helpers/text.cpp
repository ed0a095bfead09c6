/*
 * Trims, pads, counts, replaces and converts byte strings. The routines work from their arguments
 * alone, except R_RAND, whose engine lives on between calls. The trim functions return views into
 * the caller's text, which must outlive them, while the routines that change or build text return
 * new strings. s_p builds on alltrim, html2txt on sp4 and replaceAll, and textEquals on rtrim.
 */
#include "reader/helpers/text.h"

#include "reader/helpers/cp1256.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>

namespace tavorin {

bool markHeldAsReference(std::string_view text) {
    for (size_t at = text.find("&#"); at != std::string_view::npos; at = text.find("&#", at + 2)) {
        char32_t c = 0;
        if (!cp1256::referenceAt(text, at, &c)) continue;
        // Both ends of a range belong to it, so a single character such as 0x0670 is written as a
        // range from itself to itself.
        for (const CodeRange& r : kReferenceMarks)
            if (c >= r.first && c <= r.last) return true;
    }
    return false;
}

int TADAD_(std::string_view needle, std::string_view haystack) {
    if (needle.empty()) return 0;
    // Searching again one character after each hit counts every occurrence, overlapping ones too.
    // Deleting the hit's first character and searching from the start instead would also count
    // occurrences that the deletion itself makes ("ab" twice in "aabb"): they are not in the text.
    int count = 0;
    // "aa" in "aaa" is found at 0 and at 1, which makes 2.
    for (size_t pos = haystack.find(needle); pos != std::string_view::npos;
         pos = haystack.find(needle, pos + 1))
        ++count;
    return count;
}

std::string R_RAND(int n) {
    if (n < 1) n = 1;
    if (n > 10) n = 10;
    static std::mt19937_64 engine{std::random_device{}()};
    // For n = 3 the loop gives low = 100 and high = 999. For n = 10 high is 9999999999, which
    // needs the 64-bit type.
    long long low = 1;
    for (int i = 1; i < n; ++i)
        low *= 10;
    const long long high = low * 10 - 1;
    std::uniform_int_distribution<long long> dist(low, high);
    return std::to_string(dist(engine));
}

std::string s_p(std::string_view value, int w) {
    // Past this point w is positive, so its conversions to an unsigned size below keep their
    // value.
    if (w <= 0) return {};
    std::string_view t = alltrim(value);
    // The end of the text is kept: "12345" in 3 characters gives "345", and "7" gives two blanks
    // and "7".
    if (t.size() > static_cast<size_t>(w)) t = t.substr(t.size() - w);
    return std::string(w - t.size(), ' ') + std::string(t);
}

// The sign is cut like any other character: -1234 in 3 characters gives "234".
std::string s_p(long long value, int w) {
    return s_p(std::to_string(value), w);
}

unsigned char sp2Byte(unsigned char c) {
    if (c == 0xEC) return 0xED;
    if (c == 0x98) return 0xDF;
    return c;
}

std::string sp2(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(sp2Byte(static_cast<unsigned char>(c)));
    return out;
}

std::string sp4(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\xFE' || c == '\x9D') c = ' ';
    return out;
}

std::string html2txt(std::string_view html) {
    std::string t(html);
    for (size_t a = t.find('<'); a != std::string::npos; a = t.find('<')) {
        const size_t b = t.find('>');
        // A '<' with no '>' anywhere loses just itself, so "a<b" becomes "ab". Each branch removes
        // at least the '<' found, which is what ends the loop.
        if (b == std::string::npos)
            t.erase(a, 1);
        else if (b < a)
            t.erase(0, a + 1);
        else
            t.erase(a, b - a + 1);
    }
    t = sp4(t);
    t = replaceAll(t, "&nbsp;", " ");
    return replaceAll(t, "&quot;", "\"");
}

// Plain loops: the search trims a title for every result, the catalogue a code for every record.
std::string_view ltrim(std::string_view text) {
    size_t p = 0;
    while (p < text.size() && text[p] == ' ')
        ++p;
    return text.substr(p);
}

std::string_view rtrim(std::string_view text) {
    size_t n = text.size();
    // Fixed-width fields end in long runs of blanks: eight at a time first.
    constexpr uint64_t kBlanks = 0x2020202020202020ull;
    // memcpy reads the eight bytes at any alignment, and n >= 8 keeps the read inside the text.
    // Two letters and 13 blanks make n = 15: one step leaves 7, and the byte loop below takes the
    // last 5 blanks.
    for (uint64_t w; n >= 8; n -= 8) {
        std::memcpy(&w, text.data() + n - 8, 8);
        if (w != kBlanks) break;
    }
    while (n > 0 && text[n - 1] == ' ')
        --n;
    return text.substr(0, n);
}

std::string_view alltrim(std::string_view text) {
    return rtrim(ltrim(text));
}

bool blankText(std::string_view text) {
    // An empty text counts as blank too.
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

std::string collapseBlanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Compares with the last byte written, not the last one read, so a run of any length leaves
    // one blank, also at the start and end of the text. Tabs and line ends stay.
    for (char c : text)
        if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
    return out;
}

double val(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    // The accepted characters are gathered in a string of their own because strtod needs a
    // terminating null, which a view need not have, and would also accept forms such as
    // hexadecimal. "12.5.3" reads as 12.5 and "0x10" as 0.
    std::string num;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) num += text[i++];
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            num += c;
        } else if (c == '.' && !point) {
            point = true;
            num += c;
        } else {
            break;
        }
    }
    if (!digits) return 0.0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        std::string exp = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) exp += text[j++];
        const size_t start = j;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9')
            exp += text[j++];
        // The exponent counts only when it has a digit: "2e3" reads as 2000, "3e" as 3.
        if (j > start) num += exp;
    }
    return std::strtod(num.c_str(), nullptr);
}

std::string replaceAll(std::string_view text, std::string_view what, std::string_view with) {
    // An empty pattern would be found at the same place again and again, and the loop would not
    // end.
    if (what.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (size_t p = text.find(what); p != std::string_view::npos; p = text.find(what, from)) {
        out.append(text.substr(from, p - from));
        out.append(with);
        // The search goes on in the source text behind the match, so inserted text is not
        // searched: "a" replaced by "aa" turns "aa" into "aaaa" and stops.
        from = p + what.size();
    }
    out.append(text.substr(from));
    return out;
}

bool textEquals(std::string_view a, std::string_view b) {
    // "ab" equals "ab" with blanks after it, but not with a blank before it.
    return rtrim(a) == rtrim(b);
}

} // namespace tavorin
