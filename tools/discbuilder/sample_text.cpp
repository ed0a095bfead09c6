/*
 * Reads source files and turns their UTF-8 text into the bytes the catalogue stores. A text
 * typically passes through the mapper, HTML escaping and line tidying while still UTF-8, is then
 * encoded to cp1256, and gets its stored line breaks last. Escaping has to come before encoding,
 * since encoding adds references that begin with '&' and must stay intact. The functions share no
 * state; only the mapper keeps any, its rules and an index over them.
 */
#include "tools/discbuilder/sample_text.h"

#include "reader/helpers/cp1256.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <zlib.h>

namespace tavorin::disc {
namespace {

// Characters that may change into a similar form rather than become a reference: both sets of
// Arabic-script digits, U+06C0 and Persian yeh. Persian 5, for instance, is stored as the ASCII
// digit.
bool bestFitAllowed(char32_t c) {
    return (c >= 0x06F0 && c <= 0x06F9) || (c >= 0x0660 && c <= 0x0669) || c == 0x06C0 || c == 0x06CC;
}

std::string inflateGzip(const std::string& packed, const std::filesystem::path& file) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer; a bare zlib stream
    // is refused.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) throw std::runtime_error("zlib: cannot start inflating");
    std::string out;
    char buf[1 << 16];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    int rc = Z_OK;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            throw std::runtime_error(file.string() + ": not a readable gzip file");
        }
        // A full output buffer can mean that more is waiting inside zlib even when the input is
        // used up, so the loop goes on in that case too.
        out.append(buf, sizeof buf - z.avail_out);
    } while (rc != Z_STREAM_END && (z.avail_in > 0 || z.avail_out == 0));
    inflateEnd(&z);
    // Input that ran out before the end mark leaves the status at Z_OK; without this check a
    // cut-off file would pass as a shorter text.
    if (rc != Z_STREAM_END) throw std::runtime_error(file.string() + ": gzip data ends early");
    return out;
}

} // namespace

// The caller must keep i below s.size(). The lead byte gives the length and each further byte adds
// six bits: DB 8C gives 0x1B, then 0x1B * 64 + 0x0C = U+06CC. A broken sequence moves i by one
// byte, so decoding picks up again at the next.
char32_t nextCodePoint(std::string_view s, size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) {
        const auto cb = static_cast<unsigned char>(s[i + k]);
        if ((cb & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (cb & 0x3F);
    }
    i += len;
    return c;
}

std::string readSourceFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(file.string() + ": cannot be read");
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string data = std::move(ss).str();
    if (file.extension() == ".gz") return inflateGzip(data, file);
    return data;
}

void TextMapper::add(std::string from, std::string to) {
    // An empty sequence has no first byte to be indexed under and would match without moving
    // forward.
    if (from.empty()) throw std::invalid_argument("a mapping needs a non-empty 'from'");
    Rule r{std::move(from), std::move(to)};
    // Goes in before the first shorter rule, which keeps the longest first by byte length. Rules
    // of equal length stay in the order added, so the first of two with the same 'from' wins.
    auto at = std::find_if(rules_.begin(), rules_.end(),
                           [&](const Rule& x) { return x.from.size() < r.from.size(); });
    rules_.insert(at, std::move(r));
    // The insertion shifts the positions of later rules, so the whole index is built anew.
    for (auto& v : byFirstByte_)
        v.clear();
    for (size_t i = 0; i < rules_.size(); ++i)
        byFirstByte_[static_cast<unsigned char>(rules_[i].from[0])].push_back(i);
}

// One pass from left to right: replaced text goes straight to the output and is not matched again,
// so rules cannot feed each other.
std::string TextMapper::apply(std::string_view s) const {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        bool hit = false;
        for (size_t r : byFirstByte_[static_cast<unsigned char>(s[i])]) {
            const Rule& rule = rules_[r];
            if (s.compare(i, rule.from.size(), rule.from) == 0) {
                out += rule.to;
                i += rule.from.size();
                hit = true;
                break;
            }
        }
        if (!hit) out += s[i++];
    }
    return out;
}

Encoded encodeCp1256(std::string_view utf8) {
    Encoded e;
    size_t i = 0;
    while (i < utf8.size()) {
        const size_t start = i;
        const char32_t c = nextCodePoint(utf8, i);
        const std::string_view one = utf8.substr(start, i - start);
        // The whole text is checked before anything is converted, so a fault leaves bytes empty. A
        // U+FFFD that really stands in the source is refused like a broken sequence.
        if (c == 0xFFFD ||
            (!cp1256::representable(one) && !bestFitAllowed(c) && !cp1256::heldAsReference(c))) {
            e.bad = c;
            e.badOffset = start;
            e.bytes.clear();
            return e;
        }
    }
    e.bytes = cp1256::fromUtf8(utf8, cp1256::Unmapped::Reference);
    return e;
}

std::string codePointName(char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    return buf;
}

std::string escapeHtml(std::string_view text, bool quotes) {
    std::string out;
    out.reserve(text.size());
    // Each character is looked at once, so the '&' of an entity just written is not escaped again.
    // Text that is already escaped would be, though: "&lt;" becomes "&amp;lt;".
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += quotes ? "&quot;" : "\"";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string tidyLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string cur;
    auto endLine = [&] {
        while (!cur.empty() && cur.back() == ' ')
            cur.pop_back();
        const bool empty = cur.empty();
        // An empty line is kept only after a line with text, which drops those at the start and
        // shortens runs to one.
        if (!(empty && (lines.empty() || lines.back().empty()))) lines.push_back(cur);
        cur.clear();
    };
    for (char c : text) {
        if (c == '\n') {
            endLine();
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (!cur.empty() && cur.back() != ' ') cur += ' ';
        } else {
            cur += c;
        }
    }
    // The last line may have no line break behind it and still has to be closed.
    endLine();
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    std::string out;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (k) out += '\n';
        out += lines[k];
    }
    return out;
}

std::string toCrLines(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (char c : text)
        out += c == '\n' ? std::string_view("\r ") : std::string_view(&c, 1);
    return out;
}

} // namespace tavorin::disc
