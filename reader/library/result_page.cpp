#include "reader/library/result_page.h"

#include "reader/helpers/cp1256.h"
#include "reader/helpers/text.h"
#include "reader/library/reading_view.h"
#include "reader/platform/mapped_read.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace tavorin::resultpage {

namespace {

constexpr size_t npos = fulltext::FoldedFinder::npos;
using Span = fulltext::FoldedFinder::Span;
constexpr std::string_view kLineBreak = "<BR>";

bool asciiAlnum(unsigned char c) {
    return c < 0x80 && std::isalnum(c);
}

// The markup of a chapter text, found from its start on: tags ("<" and a letter, "/", "!" or "?", up to
// the next ">") and entities ("&name;", "&#123;"). A reference of a character the code page lacks is
// no markup but that character, which the search matches and the highlight takes in. Asked about
// positions that never go back, it reads the text once; it keeps nothing per byte.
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
                if (const size_t held = cp1256::referenceAt(t_, i)) {
                    i += held - 1;
                    continue;
                }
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
// a line break first (it follows the carriage return before it), then the highlighting of a later word
// opens nearest to the text it marks and closes nearest to it. The order tells the kind too: 0 the
// anchor, above 0 a highlight opening, below 0 one closing, the least value a line break.
struct Insert {
    uint32_t pos;
    int32_t order;
};
constexpr int32_t kBreakOrder = INT32_MIN;

bool standsBefore(const Insert& a, const Insert& b) {
    return a.pos != b.pos ? a.pos < b.pos : a.order < b.order;
}

std::string_view markupOf(const Insert& i) {
    if (i.order == kBreakOrder) return kLineBreak;
    return i.order == 0 ? kAnchor : i.order > 0 ? kMarkOpen : kMarkClose;
}

// Merges the sorted added into the sorted all, from the back: no room beyond the two.
void mergeInto(std::vector<Insert>& all, const std::vector<Insert>& added) {
    size_t i = all.size(), j = added.size();
    all.resize(all.size() + added.size());
    for (size_t k = all.size(); j > 0;)
        all[--k] = i > 0 && standsBefore(added[j - 1], all[i - 1]) ? all[--i] : added[--j];
}

// A read of the text faulted (its memo file shrank under the map): the page cannot be made.
struct TextFault {};
template <class Read> void guarded(Read&& read) {
    if (!readMapped(read)) throw TextFault{};
}

// The anchor, the highlighting and the line breaks of a text, as places in the text as stored: the
// text itself is never rewritten, and it may be the memo file's own bytes (every read of it is
// guarded). Each word is searched in the text content as the earlier steps left it: an occurrence may
// not cross markup of the text nor markup inserted before it.
class Marks {
public:
    explicit Marks(std::string_view text) : text_(text) {}

    void anchor(std::string_view positioning, fulltext::Comparison comparison) {
        const fulltext::FoldedFinder f{std::string(positioning), comparison};
        size_t at = 0;
        if (!f.needle().empty()) {
            MarkupScan scan(text_);
            size_t barrier = 0;
            const size_t hit = firstPlain(f, scan, 0, barrier).pos;
            if (hit != npos) {
                // Back to the blank before the word; markup on the way is passed over, never entered.
                at = hit;
                guarded([&] {
                    MarkupScan blanks(text_);
                    for (size_t q = text_.find(' '); q != std::string_view::npos && q <= hit;
                         q = text_.find(' ', q + 1))
                        if (!blanks.touches(q, 1)) at = q;
                });
            }
        }
        inserts_.push_back({static_cast<uint32_t>(at), 0});
        markupBytes_ += kAnchor.size();
    }

    // Every match in text content wrapped in the highlight markup: a vowelled word from its first
    // letter to the marks after its last.
    void highlight(std::string_view needle, fulltext::Comparison comparison) {
        const fulltext::FoldedFinder f{std::string(needle), comparison};
        if (f.needle().empty()) return;
        MarkupScan scan(text_);
        size_t barrier = 0;
        std::vector<Insert> added;
        for (Span m = firstPlain(f, scan, 0, barrier); m.pos != npos;
             m = firstPlain(f, scan, m.end, barrier)) {
            added.push_back({static_cast<uint32_t>(m.pos), ++order_});
            added.push_back({static_cast<uint32_t>(m.end), -++order_});
        }
        markupBytes_ += added.size() / 2 * (kMarkOpen.size() + kMarkClose.size());
        mergeInto(inserts_, added);
    }

    // "<BR>" after every carriage return of the text content.
    void lineBreaks() {
        std::vector<Insert> added;
        MarkupScan scan(text_);
        size_t at = 0;
        for (;;) {
            guarded([&] {
                for (at = text_.find('\r', at); at != std::string_view::npos && scan.touches(at, 1);)
                    at = text_.find('\r', at + 1);
            });
            if (at == std::string_view::npos) break;
            added.push_back({static_cast<uint32_t>(++at), kBreakOrder});
        }
        markupBytes_ += added.size() * kLineBreak.size();
        mergeInto(inserts_, added);
    }

    const std::vector<Insert>& inserts() const { return inserts_; }
    size_t markupBytes() const { return markupBytes_; }

private:
    // The first match at or after from that touches no markup and crosses no insert. Positions asked
    // for never go back within one step, nor does the barrier index.
    Span firstPlain(const fulltext::FoldedFinder& f, MarkupScan& scan, size_t from, size_t& barrier) const {
        Span found;
        guarded([&] {
            for (Span m = f.match(text_, from); m.pos != npos; m = f.match(text_, m.pos + 1)) {
                while (barrier < inserts_.size() && inserts_[barrier].pos <= m.pos)
                    ++barrier;
                const bool crosses = barrier < inserts_.size() && inserts_[barrier].pos < m.end;
                if (!crosses && !scan.touches(m.pos, m.end - m.pos)) {
                    found = m;
                    return;
                }
            }
        });
        return found;
    }

    std::string_view text_;
    std::vector<Insert> inserts_;
    int32_t order_ = 0;
    size_t markupBytes_ = 0;
};

// The marked text written in place: the text stands in buf at [from, from + n), where from - to is
// the markup to be inserted, and its marked form is written from to on. Writing never overtakes
// what is still to be read: the distance between the two is the markup not yet written. Returns the
// end of what was written (from + n).
size_t emitInPlace(char* buf, size_t to, size_t from, size_t n, const std::vector<Insert>& inserts) {
    size_t read = 0;
    for (const Insert& i : inserts) {
        std::memmove(buf + to, buf + from + read, i.pos - read);
        to += i.pos - read;
        read = i.pos;
        const std::string_view m = markupOf(i);
        std::memcpy(buf + to, m.data(), m.size());
        to += m.size();
    }
    std::memmove(buf + to, buf + from + read, n - read);
    return to + n - read;
}

// The marked text as a new string (for texts in memory).
std::string marked(std::string_view text, const Marks& m) {
    std::string out(m.markupBytes() + text.size(), '\0');
    if (!text.empty()) std::memcpy(out.data() + m.markupBytes(), text.data(), text.size());
    emitInPlace(out.data(), 0, m.markupBytes(), text.size(), m.inserts());
    return out;
}

// Removes the blanks around buf[begin, end) and moves what is left to begin; returns its end.
size_t trimInPlace(char* buf, size_t begin, size_t end) {
    size_t a = begin, b = end;
    while (a < b && buf[a] == ' ')
        ++a;
    while (b > a && buf[b - 1] == ' ')
        --b;
    std::memmove(buf + begin, buf + a, b - a);
    return begin + (b - a);
}

Marks marks(std::string_view text, const fulltext::Query& query, int optionValue) {
    Marks m(text);
    m.anchor(query.positioning, query.comparison);
    if (optionValue == 2) {
        m.highlight(query.highlight, query.comparison);
    } else {
        for (const std::string& w : query.words)
            m.highlight(w, query.comparison);
    }
    return m;
}

} // namespace

size_t anchorPosition(std::string_view text, std::string_view positioning) {
    Marks m(text);
    m.anchor(positioning, fulltext::comparisonFor(positioning));
    return m.inserts().front().pos + 1;
}

std::string markText(std::string_view text, const fulltext::Query& query, int optionValue) {
    return marked(text, marks(text, query, optionValue));
}

std::string breakLines(std::string_view html) {
    Marks m(html);
    m.lineBreaks();
    return marked(html, m);
}

namespace {

constexpr std::string_view kTitleOpen = "<BR> <font color=Green>";
constexpr std::string_view kTitleClose = "</font></center>";
constexpr std::string_view kTextOpen = "<BR><p align=justify>";
constexpr std::string_view kTextClose = "</p>";
constexpr std::string_view kNotesOpen = "<BR> <hr> <h6>";
constexpr std::string_view kNotesClose = "</h6>";

// The page in one piece: before, the body, after. The texts are marked where they lie in the memo
// file and then copied once, into their places in the page, where their markup is put in.
std::string resultPage(std::string_view before, BookTable& books, const ChapterTable& chapters,
                       const fulltext::Query& query, int optionValue, std::string_view baseUrl,
                       std::string_view after) {
    const ChapterTexts stored = readableTexts(chapters);
    std::string header;
    if (books.findByCode(chapters.codebook()))
        header = replaceAll(read_book(books, baseUrl), "<center><img", "<center><img width=\"100px\" ");
    const std::string_view title = alltrim(chapters.name());
    std::optional<Marks> text, notes;
    bool withNotes = false;
    try {
        text.emplace(marks(stored.dsc, query, optionValue));
        text->lineBreaks();
        guarded([&] { withNotes = !blankText(stored.subdsc); }); // line ends and tabs only: no notes
        if (withNotes) {
            notes.emplace(stored.subdsc);
            notes->lineBreaks();
        }
    } catch (const TextFault&) {
        throw textFault(chapters);
    }
    // Read through: the pages need not stay in memory while the page is made.
    releaseMappedPages(stored.dsc);
    releaseMappedPages(stored.subdsc);

    const size_t textOut = text->markupBytes() + stored.dsc.size();
    const size_t notesOut = withNotes ? notes->markupBytes() + stored.subdsc.size() : 0;
    std::string out;
    out.resize(before.size() + header.size() + kTitleOpen.size() + title.size() + kTitleClose.size() +
               kTextOpen.size() + textOut + kTextClose.size() +
               (withNotes ? kNotesOpen.size() + notesOut + kNotesClose.size() : 0) + after.size());
    char* buf = out.data();
    size_t at = 0;
    auto put = [&](std::string_view piece) {
        if (piece.empty()) return;
        std::memcpy(buf + at, piece.data(), piece.size());
        at += piece.size();
    };
    put(before);
    put(header);
    put(kTitleOpen);
    put(title);
    put(kTitleClose);
    put(kTextOpen);
    // Line breaks follow the marking on the same markup, so that neither lands inside a tag.
    size_t start = at;
    copyText(buf + start + text->markupBytes(), stored.dsc, chapters);
    at = trimInPlace(
        buf, start, emitInPlace(buf, start, start + text->markupBytes(), stored.dsc.size(), text->inserts()));
    put(kTextClose);
    if (withNotes) {
        put(kNotesOpen);
        // Where the notes' marked form would end untrimmed: the copy goes just before that end.
        const size_t planned = at + notesOut;
        start = at;
        copyText(buf + planned - stored.subdsc.size(), stored.subdsc, chapters);
        at = trimInPlace(
            buf, start,
            emitInPlace(buf, start, planned - stored.subdsc.size(), stored.subdsc.size(), notes->inserts()));
        put(kNotesClose);
    }
    put(after);
    out.resize(at);
    return out;
}

} // namespace

std::string resultPageBody(BookTable& books, const ChapterTable& chapters, const fulltext::Query& query,
                           int optionValue, std::string_view baseUrl) {
    return resultPage({}, books, chapters, query, optionValue, baseUrl, {});
}

std::string resultPageText(std::string_view header, BookTable& books, const ChapterTable& chapters,
                           const fulltext::Query& query, int optionValue, std::string_view baseUrl) {
    return resultPage(header, books, chapters, query, optionValue, baseUrl, kPageEnd);
}

} // namespace tavorin::resultpage
