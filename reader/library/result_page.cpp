#include "reader/library/result_page.h"

#include "reader/helpers/text.h"
#include "reader/library/reading_view.h"
#include "reader/platform/mapped_read.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

namespace tavorin::resultpage {

namespace {

constexpr size_t npos = fulltext::FoldedFinder::npos;
constexpr std::string_view kLineBreak = "<BR>";

bool asciiAlnum(unsigned char c) {
    return c < 0x80 && std::isalnum(c);
}

// The markup of a chapter text, found from its start on: tags ("<" and a letter, "/", "!" or "?", up to
// the next ">") and character references ("&name;", "&#123;"). Asked about positions that never go
// back, it reads the text once; it keeps nothing per byte.
class MarkupScan {
public:
    explicit MarkupScan(std::string_view text) : t_(text) { next(0); }

    // Whether a byte of markup lies in [pos, pos + len).
    bool touches(size_t pos, size_t len) {
        while (end_ <= pos && begin_ < t_.size())
            next(end_);
        return begin_ < pos + len && end_ > pos;
    }

private:
    // The first piece of markup at or after from: [begin_, end_), or [n, n) when there is none.
    void next(size_t from) {
        const size_t n = t_.size();
        for (size_t i = from; i < n; ++i) {
            const char c = t_[i];
            if (c == '<') {
                const auto nx = i + 1 < n ? static_cast<unsigned char>(t_[i + 1]) : 0;
                if (!(asciiAlnum(nx) || nx == '/' || nx == '!' || nx == '?') || i + 1 >= noClose_) continue;
                const size_t close = t_.find('>', i + 1);
                if (close == std::string_view::npos) {
                    noClose_ = i + 1; // and none after it either
                    continue;
                }
                begin_ = i;
                end_ = close + 1;
                return;
            }
            if (c == '&') {
                size_t j = i + 1;
                if (j < n && t_[j] == '#') ++j;
                const size_t first = j;
                while (j < n && j - first < 32 && asciiAlnum(static_cast<unsigned char>(t_[j])))
                    ++j;
                if (j > first && j < n && t_[j] == ';') {
                    begin_ = i;
                    end_ = j + 1;
                    return;
                }
            }
        }
        begin_ = end_ = n;
    }

    std::string_view t_;
    size_t begin_ = 0, end_ = 0;
    size_t noClose_ = npos; // no ">" at or after this position
};

// Markup the page inserts into a text, before the byte at pos. Several at one place stand in order:
// the highlighting of a later word opens nearest to the text it marks and closes nearest to it.
struct Insert {
    enum class Kind : uint8_t { Anchor, Open, Close };
    uint32_t pos;
    int32_t order;
    Kind kind;
};

bool standsBefore(const Insert& a, const Insert& b) {
    return a.pos != b.pos ? a.pos < b.pos : a.order < b.order;
}

std::string_view markupOf(Insert::Kind k) {
    switch (k) {
    case Insert::Kind::Anchor:
        return kAnchor;
    case Insert::Kind::Open:
        return kMarkOpen;
    case Insert::Kind::Close:
        break;
    }
    return kMarkClose;
}

// The anchor and the highlighting of a text, as places in the text as stored: the text itself is
// never rewritten. Each word is searched in the text content as the earlier steps left it: an
// occurrence may not cross markup of the text nor markup inserted before it.
class Marks {
public:
    explicit Marks(std::string_view text) : text_(text) {}

    void anchor(std::string_view positioning) {
        const fulltext::FoldedFinder f{std::string(positioning)};
        size_t at = 0;
        if (!f.needle().empty()) {
            MarkupScan scan(text_);
            size_t barrier = 0;
            const size_t hit = firstPlain(f, scan, 0, barrier);
            if (hit != npos) {
                // Back to the blank before the word; markup on the way is passed over, never entered.
                at = hit;
                MarkupScan blanks(text_);
                for (size_t q = text_.find(' '); q != std::string_view::npos && q <= hit; q = text_.find(' ', q + 1))
                    if (!blanks.touches(q, 1)) at = q;
            }
        }
        inserts_.push_back({static_cast<uint32_t>(at), 0, Insert::Kind::Anchor});
        markupBytes_ += kAnchor.size();
    }

    // Every occurrence in text content wrapped in the highlight markup.
    void highlight(std::string_view needle) {
        const fulltext::FoldedFinder f{std::string(needle)};
        const size_t len = f.needle().size();
        if (len == 0) return;
        MarkupScan scan(text_);
        size_t barrier = 0;
        std::vector<Insert> added;
        for (size_t p = firstPlain(f, scan, 0, barrier); p != npos; p = firstPlain(f, scan, p + len, barrier)) {
            added.push_back({static_cast<uint32_t>(p), ++order_, Insert::Kind::Open});
            added.push_back({static_cast<uint32_t>(p + len), -++order_, Insert::Kind::Close});
        }
        markupBytes_ += added.size() / 2 * (kMarkOpen.size() + kMarkClose.size());
        const auto middle = static_cast<std::ptrdiff_t>(inserts_.size());
        inserts_.insert(inserts_.end(), added.begin(), added.end());
        std::inplace_merge(inserts_.begin(), inserts_.begin() + middle, inserts_.end(), standsBefore);
    }

    const std::vector<Insert>& inserts() const { return inserts_; }
    // The bytes the inserts add.
    size_t markupBytes() const { return markupBytes_; }

private:
    // The first occurrence at or after from that touches no markup and crosses no insert. Positions
    // asked for never go back within one step, nor does the barrier index.
    size_t firstPlain(const fulltext::FoldedFinder& f, MarkupScan& scan, size_t from, size_t& barrier) const {
        const size_t len = f.needle().size();
        for (size_t p = f.find(text_, from); p != npos; p = f.find(text_, p + 1)) {
            while (barrier < inserts_.size() && inserts_[barrier].pos <= p)
                ++barrier;
            const bool crosses = barrier < inserts_.size() && inserts_[barrier].pos < p + len;
            if (!crosses && !scan.touches(p, len)) return p;
        }
        return npos;
    }

    std::string_view text_;
    std::vector<Insert> inserts_;
    int32_t order_ = 0;
    size_t markupBytes_ = 0;
};

// Carriage returns of the text content, in order.
class LineEnds {
public:
    explicit LineEnds(std::string_view text) : t_(text), scan_(text) { advance(0); }
    size_t next() const { return at_; } // npos when there is none
    void pass() { advance(at_ + 1); }

private:
    void advance(size_t from) {
        for (at_ = t_.find('\r', from); at_ != std::string_view::npos && scan_.touches(at_, 1);)
            at_ = t_.find('\r', at_ + 1);
        if (at_ == std::string_view::npos) at_ = npos;
    }
    std::string_view t_;
    MarkupScan scan_;
    size_t at_ = npos;
};

size_t lineEndCount(std::string_view text) {
    size_t n = 0;
    for (LineEnds ends(text); ends.next() != npos; ends.pass())
        ++n;
    return n;
}

// The text with the inserts in their places and "<BR>" after every carriage return of its content
// (before the inserts at the same place), appended to out.
void emit(std::string& out, std::string_view text, const std::vector<Insert>& inserts) {
    LineEnds ends(text);
    size_t cur = 0, i = 0;
    for (;;) {
        const size_t br = ends.next() == npos ? npos : ends.next() + 1;
        const size_t ins = i < inserts.size() ? inserts[i].pos : npos;
        const size_t at = std::min(br, ins);
        if (at == npos) break;
        out.append(text, cur, at - cur);
        cur = at;
        if (br == at) {
            out += kLineBreak;
            ends.pass();
        } else {
            out += markupOf(inserts[i++].kind);
        }
    }
    out.append(text, cur);
}

// Removes the blanks around what was appended to out from start on.
void trimFrom(std::string& out, size_t start) {
    const size_t last = out.find_last_not_of(' ');
    if (last == std::string::npos || last < start) {
        out.resize(start);
        return;
    }
    out.resize(last + 1);
    const size_t first = out.find_first_not_of(' ', start);
    out.erase(start, first - start);
}

Marks marks(std::string_view text, const fulltext::Query& query, int optionValue) {
    Marks m(text);
    m.anchor(query.positioning);
    if (optionValue == 2) {
        m.highlight(query.highlight);
    } else {
        for (const std::string& w : query.words)
            m.highlight(w);
    }
    return m;
}

} // namespace

size_t anchorPosition(std::string_view text, std::string_view positioning) {
    Marks m(text);
    m.anchor(positioning);
    return m.inserts().front().pos + 1;
}

std::string markText(std::string_view text, const fulltext::Query& query, int optionValue) {
    const Marks m = marks(text, query, optionValue);
    std::string out;
    out.reserve(text.size() + m.markupBytes());
    size_t cur = 0;
    for (const Insert& i : m.inserts()) {
        out.append(text, cur, i.pos - cur);
        out += markupOf(i.kind);
        cur = i.pos;
    }
    out.append(text, cur);
    return out;
}

std::string breakLines(std::string_view html) {
    std::string out;
    out.reserve(html.size() + kLineBreak.size() * lineEndCount(html));
    emit(out, html, {});
    return out;
}

namespace {

constexpr std::string_view kTitleOpen = "<BR> <font color=Green>";
constexpr std::string_view kTitleClose = "</font></center>";
constexpr std::string_view kTextOpen = "<BR><p align=justify>";
constexpr std::string_view kTextClose = "</p>";
constexpr std::string_view kNotesOpen = "<BR> <hr> <h6>";
constexpr std::string_view kNotesClose = "</h6>";

// The page in one piece: before, the body, after. Each chapter text is copied once from the memo file
// and marked in place; the output is sized once.
std::string resultPage(std::string_view before, BookTable& books, const ChapterTable& chapters,
                       const fulltext::Query& query, int optionValue, std::string_view baseDirText,
                       std::string_view after) {
    const uint32_t recno = chapters.recno();
    const ChapterTexts stored = readableTexts(chapters);
    std::string text, notes;
    appendText(text, stored.dsc, recno, chapters);
    appendText(notes, stored.subdsc, recno, chapters);
    // Copied: their mapped pages need not stay in memory as well.
    releaseMappedPages(stored.dsc);
    releaseMappedPages(stored.subdsc);

    std::string header;
    if (books.findByCode(chapters.codebook()))
        header = replaceAll(read_book(books, baseDirText), "<center><img", "<center><img width=\"100px\" ");
    const std::string_view title = alltrim(chapters.name());
    const Marks m = marks(text, query, optionValue);
    const bool withNotes = !alltrim(notes).empty();

    std::string out;
    out.reserve(before.size() + header.size() + kTitleOpen.size() + title.size() + kTitleClose.size() +
                kTextOpen.size() + text.size() + m.markupBytes() + kLineBreak.size() * lineEndCount(text) +
                kTextClose.size() +
                (withNotes ? kNotesOpen.size() + notes.size() + kLineBreak.size() * lineEndCount(notes) +
                                 kNotesClose.size()
                           : 0) +
                after.size());
    out += before;
    out += header;
    out += kTitleOpen;
    out += title;
    out += kTitleClose;
    out += kTextOpen;
    // Line breaks follow the marking on the same markup, so that neither lands inside a tag.
    size_t start = out.size();
    emit(out, text, m.inserts());
    trimFrom(out, start);
    out += kTextClose;
    if (withNotes) {
        out += kNotesOpen;
        start = out.size();
        emit(out, notes, {});
        trimFrom(out, start);
        out += kNotesClose;
    }
    out += after;
    return out;
}

} // namespace

std::string resultPageBody(BookTable& books, const ChapterTable& chapters, const fulltext::Query& query,
                           int optionValue, std::string_view baseDirText) {
    return resultPage({}, books, chapters, query, optionValue, baseDirText, {});
}

std::string resultPageText(std::string_view header, BookTable& books, const ChapterTable& chapters,
                           const fulltext::Query& query, int optionValue, std::string_view baseDirText) {
    return resultPage(header, books, chapters, query, optionValue, baseDirText, kPageEnd);
}

} // namespace tavorin::resultpage
