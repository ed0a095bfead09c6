#pragma once
// Text steps of the sample library: reading sources (plain or gzip), replacing character sequences
// as the manifest's tables say, and encoding to cp1256 with a check that nothing is lost.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavorin::disc {

// Whole file as bytes; a name ending in ".gz" is inflated. Throws std::runtime_error naming the file.
std::string readSourceFile(const std::filesystem::path& file);

// Sequence replacements over UTF-8 text, the longest match first at each position.
class TextMapper {
public:
    void add(std::string from, std::string to);
    std::string apply(std::string_view utf8) const;
    bool empty() const { return rules_.empty(); }

private:
    struct Rule {
        std::string from;
        std::string to;
    };
    std::vector<Rule> rules_;                            // longest from first
    std::array<std::vector<size_t>, 256> byFirstByte_{}; // rule indexes, in rules_ order
};

// UTF-8 -> cp1256. Characters the code page holds exactly are kept; digits, U+06C0 and Persian yeh
// take the best-fit bytes of legacy Persian text (cp1256::fromUtf8); every other character goes in as
// its HTML numeric character reference (the texts are HTML), so that nothing of the source is lost.
// A character no reference can stand for (a broken UTF-8 sequence, a control character or a
// noncharacter the code page lacks) is a fault: `bad` holds the first one and `badOffset` its byte
// offset in the input.
struct Encoded {
    std::string bytes;
    char32_t bad = 0;
    size_t badOffset = 0;
    bool ok() const { return bad == 0; }
};
Encoded encodeCp1256(std::string_view utf8);

// Decodes the UTF-8 sequence at s[i] and moves i past it; a broken sequence gives U+FFFD and one byte.
char32_t nextCodePoint(std::string_view s, size_t& i);

// "U+06E1" for messages.
std::string codePointName(char32_t c);

// '<', '>' and '&' as entities: chapter texts are inserted into pages as HTML; with quotes also '"'
// (the disc's own pages).
std::string escapeHtml(std::string_view text, bool quotes = false);

// Tidies running text: '\n' line breaks, blanks and tabs collapsed to one blank, lines trimmed,
// more than one empty line in a row reduced to one, none at the start or end.
std::string tidyLines(std::string_view text);

// cp1256 text with '\n' line breaks -> the line breaks the chapter texts store: CR and a blank, so
// that the word that begins a line has a blank before it, as the opening search mode asks (the page
// shows both as one blank).
std::string toCrLines(std::string_view text);

} // namespace tavorin::disc
