#include "reader/library/result_page.h"

#include "reader/helpers/text.h"

#include <algorithm>
#include <cctype>

namespace tavorin::resultpage {

namespace {

bool asciiAlnum(unsigned char c) {
    return c < 0x80 && std::isalnum(c);
}

// Text bytes with a mark on every byte that belongs to markup: tags ("<" and a letter, "/", "!" or
// "?", up to the next ">") and character references ("&name;", "&#123;").
struct Marked {
    std::string bytes;
    std::vector<unsigned char> markup;

    explicit Marked(std::string_view text) : bytes(text), markup(text.size(), 0) {
        const size_t n = text.size();
        for (size_t i = 0; i < n; ++i) {
            const auto next = i + 1 < n ? static_cast<unsigned char>(text[i + 1]) : 0;
            size_t end = std::string_view::npos;
            if (text[i] == '<' && (asciiAlnum(next) || next == '/' || next == '!' || next == '?')) {
                const size_t close = text.find('>', i + 1);
                if (close != std::string_view::npos) end = close + 1;
            } else if (text[i] == '&') {
                size_t j = i + 1;
                if (j < n && text[j] == '#') ++j;
                const size_t first = j;
                while (j < n && j - first < 32 && asciiAlnum(static_cast<unsigned char>(text[j])))
                    ++j;
                if (j > first && j < n && text[j] == ';') end = j + 1;
            }
            if (end == std::string_view::npos) continue;
            std::fill(markup.begin() + static_cast<std::ptrdiff_t>(i),
                      markup.begin() + static_cast<std::ptrdiff_t>(end), 1);
            i = end - 1;
        }
    }

    bool plain(size_t pos, size_t len) const {
        return std::none_of(markup.begin() + static_cast<std::ptrdiff_t>(pos),
                            markup.begin() + static_cast<std::ptrdiff_t>(pos + len),
                            [](unsigned char m) { return m; });
    }

    // First occurrence of the finder's needle at or after from that lies wholly in text content.
    size_t findPlain(const fulltext::FoldedFinder& f, size_t from) const {
        const size_t len = f.needle().size();
        for (size_t p = f.find(bytes, from); p != fulltext::FoldedFinder::npos; p = f.find(bytes, p + 1))
            if (plain(p, len)) return p;
        return fulltext::FoldedFinder::npos;
    }

    void insertMarkup(size_t pos, std::string_view what) {
        bytes.insert(pos, what);
        markup.insert(markup.begin() + static_cast<std::ptrdiff_t>(pos), what.size(), 1);
    }

    // Every plain occurrence wrapped in the highlight markup; the stored bytes stay as they are.
    void highlight(std::string_view needle) {
        const fulltext::FoldedFinder f{std::string(needle)};
        if (f.needle().empty()) return;
        Marked out{std::string_view{}};
        size_t cur = 0;
        for (size_t p = findPlain(f, 0); p != fulltext::FoldedFinder::npos; p = findPlain(f, cur)) {
            out.append(*this, cur, p);
            out.append(kMarkOpen);
            out.append(*this, p, p + f.needle().size());
            out.append(kMarkClose);
            cur = p + f.needle().size();
        }
        if (cur == 0) return;
        out.append(*this, cur, bytes.size());
        *this = std::move(out);
    }

private:
    void append(const Marked& from, size_t a, size_t b) {
        bytes.append(from.bytes, a, b - a);
        markup.insert(markup.end(), from.markup.begin() + static_cast<std::ptrdiff_t>(a),
                      from.markup.begin() + static_cast<std::ptrdiff_t>(b));
    }
    void append(std::string_view added) {
        bytes.append(added);
        markup.insert(markup.end(), added.size(), 1);
    }
};

size_t anchorIndex(const Marked& t, std::string_view positioning) {
    const fulltext::FoldedFinder f{std::string(positioning)};
    const size_t hit = f.needle().empty() ? fulltext::FoldedFinder::npos : t.findPlain(f, 0);
    if (hit == fulltext::FoldedFinder::npos) return 0;
    // Back to the blank before the word; markup on the way is passed over, never entered.
    for (size_t q = hit + 1; q-- > 0;)
        if (t.bytes[q] == ' ' && !t.markup[q]) return q;
    return hit;
}

std::string breakLines(const Marked& t) {
    std::string out;
    out.reserve(t.bytes.size() + t.bytes.size() / 32);
    for (size_t i = 0; i < t.bytes.size(); ++i) {
        out += t.bytes[i];
        if (t.bytes[i] == '\r' && !t.markup[i]) out += "<BR>";
    }
    return out;
}

Marked marked(std::string_view text, const fulltext::Query& query, int optionValue) {
    Marked t(text);
    t.insertMarkup(anchorIndex(t, query.positioning), kAnchor);
    if (optionValue == 2) {
        t.highlight(query.highlight);
    } else {
        for (const std::string& w : query.words)
            t.highlight(w);
    }
    return t;
}

} // namespace

size_t anchorPosition(std::string_view text, std::string_view positioning) {
    return anchorIndex(Marked(text), positioning) + 1;
}

std::string markText(std::string_view text, const fulltext::Query& query, int optionValue) {
    return marked(text, query, optionValue).bytes;
}

std::string breakLines(std::string_view html) {
    return breakLines(Marked(html));
}

std::string resultPageBody(BookTable& books, const ChapterTable& chapters, const fulltext::Query& query,
                           int optionValue, std::string_view baseDirText) {
    std::string out;
    if (books.findByCode(chapters.codebook()))
        out = replaceAll(read_book(books, baseDirText), "<center><img", "<center><img width=\"100px\" ");
    out += "<BR> <font color=Green>";
    out += alltrim(chapters.name());
    out += "</font></center>";
    out += "<BR><p align=justify>";
    // Line breaks follow the marking on the same map of markup, so that neither lands inside a tag.
    out += alltrim(breakLines(marked(chapters.dsc(), query, optionValue)));
    out += "</p>";
    if (!alltrim(chapters.subdsc()).empty()) {
        out += "<BR> <hr> <h6>";
        out += alltrim(breakLines(chapters.subdsc()));
        out += "</h6>";
    }
    return out;
}

} // namespace tavorin::resultpage
