/*
 * Builds a numbered tree of books and chapters from the catalogue and turns a chosen node into the
 * page to show. build lists only the books; nodeClick adds a book's chapters when it is first
 * clicked, then has show make the page. A node's tag carries the state between these steps: a
 * marked code with the header, later the header alone, and for a chapter its record number.
 * lastrec_ takes a chapter to be opened from build or openChapter into nodeClick, which resets it.
 * The loops in build and search share the flag addam, which run_esc raises to end them early.
 */
#include "reader/library/main_lib_core.h"

#include "reader/helpers/cp1256.h"
#include "reader/helpers/path_text.h"
#include "reader/helpers/text.h"
#include "reader/library/fulltext.h"
#include "reader/library/reading_places.h"
#include "reader/library/reading_view.h"
#include "reader/platform/files.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace tavorin {

namespace {

// Kept as cp1256 because these texts are compared bytewise with text in that code page and handed
// to the status hook in it.
struct Texts {
    std::string cancelled = cp1256::fromUtf8("صرفنظر شد");
    std::string emptyTerm = cp1256::fromUtf8("عبارت جستجو خالي مي باشد");
    std::string searching = cp1256::fromUtf8("سيستم در حال جستجو لطفا براي لحظاتي صبر كنيد");
    std::string notFound = cp1256::fromUtf8("موردي يافت نشد");
    std::string all = cp1256::fromUtf8("تمامي");
    std::string persian = cp1256::fromUtf8("فارسي");
    std::string arabic = cp1256::fromUtf8("عربي");
    std::vector<std::string> entries = {cp1256::fromUtf8(" تمامي کتب "), cp1256::fromUtf8(" کتب فارسي "),
                                        cp1256::fromUtf8(" کتب عربي ")};
};

// Converted once, on first use, and shared from then on.
const Texts& texts() {
    static const Texts t;
    return t;
}

// A carriage return tells a header text from a chapter's record number, which has none; show
// relies on this.
bool hasTwoLines(std::string_view text) {
    return text.find('\r') != std::string_view::npos;
}

// A number read from text as a record number; 0 for anything that cannot be one.
uint32_t recordNumber(std::string_view text) {
    const double v = val(text);
    // Written as a negation so that a NaN is refused too. A fraction is cut: 3.7 gives record 3,
    // while 0.9 and 4294967296 give 0.
    if (!(v >= 1) || v > 4294967295.0) return 0;
    return static_cast<uint32_t>(std::floor(v));
}

// Hooks are optional: one that is not set is skipped, so callers can pass empty LoopHooks.
template <class F, class... A> void call(const F& f, A&&... a) {
    if (f) f(std::forward<A>(a)...);
}

} // namespace

// ---- tree model ----

void TreeModel::clear() {
    nodes_.clear();
    byKey_.clear();
    selected_ = 0;
    // Raised on each clearing, so a copy of the tree can be told to be outdated even when the new
    // tree has as many nodes.
    ++generation_;
}

// Nodes are numbered from 1 in the order added, which leaves 0 free to mean both no parent and, as
// the result, a key that is already taken.
int TreeModel::add(int parent, std::string key, std::string text, std::string_view image,
                   std::string_view selectedImage, std::string tag) {
    if (byKey_.count(key)) return 0;
    const int n = count() + 1;
    // The index takes its copy of the key first, since the next statement moves the key into the
    // node.
    byKey_.emplace(key, n);
    nodes_.push_back({std::move(key), std::move(text), std::string(image), std::string(selectedImage),
                      std::move(tag), parent});
    return n;
}

int TreeModel::findKey(std::string_view key) const {
    const auto it = byKey_.find(std::string(key));
    return it == byKey_.end() ? 0 : it->second;
}

// Parent 0 gives the top level, the books. Each call scans the whole tree, and the numbers come
// out ascending.
std::vector<int> TreeModel::children(int parent) const {
    std::vector<int> out;
    for (int i = 1; i <= count(); ++i)
        if (node(i).parent == parent) out.push_back(i);
    return out;
}

// ---- free routines ----

void run_esc(SharedState& state, const std::function<void(const std::string&)>& status) {
    call(status, texts().cancelled);
    state.addam = true;
}

// Two forms are understood: "###120" gives record 120, and "idpersian=7" gives the field idpersian
// with the number 7. Other text leaves the default selector, which matches no book in build.
BookSelector parseBookSelector(std::string_view booklink) {
    BookSelector s;
    if (booklink.find("###") != std::string_view::npos) {
        std::string digits;
        for (char c : booklink)
            if (c != '#') digits += c;
        s.kind = BookSelector::Kind::Record;
        s.number = recordNumber(digits);
        return s;
    }
    const size_t eq = booklink.find('=');
    if (eq == std::string_view::npos) return s;
    const std::string_view field = alltrim(booklink.substr(0, eq));
    for (std::string_view known : {"idall", "idpersian", "idarabic"}) {
        if (field == known) {
            s.kind = BookSelector::Kind::Field;
            s.field = std::string(known);
            s.number = static_cast<long long>(val(booklink.substr(eq + 1)));
        }
    }
    return s;
}

std::optional<int> categoryOf(std::string_view entry) {
    const Texts& t = texts();
    // An entry that is not recognised ends like the entry for all books: no category, hence no
    // filter.
    if (entry.find(t.all) != std::string_view::npos) return std::nullopt;
    if (entry.find(t.persian) != std::string_view::npos) return 1;
    if (entry.find(t.arabic) != std::string_view::npos) return 2;
    return std::nullopt;
}

const std::vector<std::string>& categoryEntries() {
    return texts().entries;
}

std::string titleSearchTerm(std::string_view text) {
    return collapseBlanks(sp2(alltrim(text)));
}

std::string chapterKey(std::string_view code, uint32_t recno) {
    std::string key = std::string(code) + "_" + s_p(static_cast<long long>(recno), 10);
    // Blanks in the whole key become zeros, those of the code included, so a chapter can only be
    // found again by a key made here from the same code and record.
    std::replace(key.begin(), key.end(), ' ', '0');
    return key + "_";
}

std::string resultKey(uint32_t recno) {
    std::string key = s_p(static_cast<long long>(recno), 6);
    std::replace(key.begin(), key.end(), ' ', '0');
    return key + "_";
}

// ---- library page ----

LibraryPage::LibraryPage(Catalogue& catalogue, SharedState& state, std::string baseUrl)
    : catalogue_(catalogue), state_(state), baseUrl_(std::move(baseUrl)) {}

ShowResult LibraryPage::menu1(const LoopHooks& hooks) {
    active_ = 1;
    // A filled tree is not rebuilt: the selected node is shown again and booklink is not read.
    // Callers that need a fresh tree clear it first, as changeCategory does.
    if (tree_.count() > 0) return tree_.selected() ? nodeClick(tree_.selected()) : ShowResult{};
    build(hooks);
    if (tree_.count() == 0) return {};
    tree_.select(active_);
    return nodeClick(active_);
}

void LibraryPage::build(const LoopHooks& hooks) {
    BookTable& books = catalogue_.books();
    ChapterTable& chapters = catalogue_.chapters();
    lastrec_ = 0;
    BookSelector sel = parseBookSelector(state_.booklink);
    if (sel.kind == BookSelector::Kind::Record) {
        // A record names a chapter, but the tree being built holds only books. The chapter is
        // therefore kept in lastrec_ and the selector becomes the code of its book, to be matched
        // in the loop.
        if (sel.number > 0 && chapters.go(static_cast<uint32_t>(sel.number))) {
            lastrec_ = static_cast<uint32_t>(sel.number);
            sel.kind = BookSelector::Kind::Code;
            sel.code = std::string(chapters.codebook());
        } else {
            sel = {};
        }
    }

    books.goTop();
    tree_.clear();
    // Lowered before the loop, or a cancel left over from an earlier one would end this one after
    // its first book.
    state_.addam = false;
    call(hooks.begin, books.recordCount());
    uint32_t progress = 0;
    while (!books.eof()) {
        ++progress;
        const std::string code(books.codebook());
        // The tag joins the marked code and the header with a carriage return; nodeClick splits it
        // at the first one. The marks mean that the chapters are not listed yet.
        const int n = tree_.add(0, code + "_", std::string(alltrim(books.name())), kImageBook,
                                kImageBookSelected, "###" + code + "\r" + read_book(books, baseUrl_));
        // A repeated book code is left out: its key would be the key of the earlier book.
        if (n != 0) {
            bool match = false;
            if (sel.kind == BookSelector::Kind::Field) match = books.numberField(sel.field) == sel.number;
            if (sel.kind == BookSelector::Kind::Code) match = textEquals(books.codebook(), sel.code);
            // When several books match, the last one wins; with no match active_ stays at the 1
            // that menu1 set.
            if (match) active_ = n;
        }
        call(hooks.step, progress);
        books.skip();
        // Tested after the step hook, during which a cancel can arrive. The books added so far
        // stay in the tree.
        if (state_.addam) break;
    }
    call(hooks.end);
    // The link is used up by one build, so the next build does not jump to the same book again.
    state_.booklink.clear();
}

ShowResult LibraryPage::nodeClick(int node) {
    if (node < 1 || node > tree_.count()) return {};
    tree_.select(node);
    std::string tag = tree_.node(node).tag;
    if (tag.empty()) return {};
    // No marks: either a chapter or a book whose chapters are already listed, so nothing is added
    // to the tree.
    if (tag.find("###") == std::string::npos) {
        ShowResult r = show(tag);
        // show cannot know the book of a header text, so the code is taken from the node's key
        // without its final underscore: "12_" gives "12".
        if (r.kind == ShowResult::Kind::Header)
            r.code = tree_.node(node).key.substr(0, tree_.node(node).key.size() - 1);
        return r;
    }

    tag.erase(std::remove(tag.begin(), tag.end(), '#'), tag.end());
    const size_t cr = tag.find('\r');
    const std::string code = tag.substr(0, cr);
    const std::string header = cr == std::string::npos ? std::string() : tag.substr(cr + 1);
    // From here on the book counts as opened; a later click shows the header and does not list the
    // chapters twice.
    tree_.node(node).tag = header;

    ChapterTable& chapters = catalogue_.chapters();
    const auto showHeader = [&] {
        ShowResult r = show(header);
        r.code = code;
        return r;
    };
    // A book without chapters shows its header, and a chapter still waiting in lastrec_ is dropped
    // so that it cannot open under another book.
    if (!chapters.seek(code)) {
        lastrec_ = 0;
        return showHeader();
    }
    int noted = 0;
    // Relies on seek stopping at the book's first chapter and on its chapters following one
    // another in the table's order; the first different code ends the list.
    while (!chapters.eof() && textEquals(chapters.codebook(), code)) {
        const uint32_t r = chapters.recno();
        const int c = tree_.add(node, chapterKey(code, r), std::string(alltrim(chapters.name())),
                                kImageChapter, kImageChapterSelected, s_p(static_cast<long long>(r), 10));
        if (lastrec_ != 0 && lastrec_ == r) noted = c;
        chapters.skip();
    }
    if (lastrec_ == 0) return showHeader();
    // The selection moves from the book to the awaited chapter. If that chapter was not among
    // those listed, the book stays selected and the chapter is still shown.
    if (noted) tree_.select(noted);
    const std::string rec = s_p(static_cast<long long>(lastrec_), 10);
    lastrec_ = 0;
    return show(rec);
}

ShowResult LibraryPage::show(const std::string& text) {
    if (hasTwoLines(text)) return {ShowResult::Kind::Header, text};
    ChapterTable& chapters = catalogue_.chapters();
    // A record the table cannot go to gives an empty result.
    if (!chapters.go(recordNumber(text))) return {};
    ShowResult r;
    try {
        r = {ShowResult::Kind::Chapter, chapterPageBody(chapters)};
    } catch (const UnreadableChapter& e) {
        // One damaged chapter must not leave the previous page standing, nor stop a build or a search.
        r = {ShowResult::Kind::Chapter, unreadableChapterBody(chapters.name(), e), e};
    }
    r.code = std::string(chapters.codebook());
    r.recno = chapters.recno();
    r.textStart = chapterTextStart(r.body);
    return r;
}

ShowResult LibraryPage::openChapter(uint32_t recno) {
    const std::string_view code = catalogue_.chapters().codebookOf(recno);
    if (code.empty()) return {};
    // Only top-level nodes are compared. A book already opened is searched for the chapter's key;
    // if the book or the key is not in the tree, the chapter is shown without changing the
    // selection.
    for (int book = 1; book <= tree_.count(); ++book) {
        const TreeNode& n = tree_.node(book);
        if (n.parent != 0 || !textEquals(std::string_view(n.key).substr(0, n.key.size() - 1), code)) continue;
        // A book not opened yet lists its chapters and opens this one, as continue reading does.
        if (n.tag.find("###") != std::string::npos) {
            lastrec_ = recno;
            return nodeClick(book);
        }
        if (const int chapter = tree_.findKey(chapterKey(n.key.substr(0, n.key.size() - 1), recno)))
            return nodeClick(chapter);
        break;
    }
    return show(s_p(static_cast<long long>(recno), 10));
}

std::string LibraryPage::bookTitle(std::string_view code) {
    for (int book = 1; book <= tree_.count(); ++book) {
        const TreeNode& n = tree_.node(book);
        if (n.parent == 0 && textEquals(std::string_view(n.key).substr(0, n.key.size() - 1), code))
            return n.text;
    }
    BookTable& books = catalogue_.books();
    // The table is put back on the record it stood on, so that asking for a title does not disturb
    // a caller walking the books.
    const uint32_t was = books.recno();
    std::string title = books.findByCode(code) ? std::string(alltrim(books.name())) : std::string();
    if (was) books.go(was);
    return title;
}

ShowResult LibraryPage::changeCategory(std::string_view entry, const LoopHooks& hooks) {
    // Without this menu1 would find a filled tree and show the old selection instead of building
    // the new category.
    tree_.clear();
    BookTable& books = catalogue_.books();
    books.setFilter(categoryOf(entry));
    ShowResult r;
    try {
        r = menu1(hooks);
    } catch (...) {
        // The filter applies to this build only and has to go on the failing path too, or later
        // uses of the book table would still be restricted.
        books.setFilter(std::nullopt);
        throw;
    }
    books.setFilter(std::nullopt);
    return r;
}

bool LibraryPage::unload() {
    state_.BackForwardHelp.clear();
    eraseFile(textPath(state_.TempFileHtml1));
    eraseFile(textPath(state_.TempFileHtml2));
    // With no file named for the last book nothing is saved and the result is false; otherwise it
    // tells whether the write succeeded.
    if (state_.lastbook.empty()) return false;
    return replaceWholeFile(textPath(state_.lastbook), std::to_string(currentChapterRecord()));
}

ShowResult LibraryPage::search(std::string_view text, std::string& start, const LoopHooks& hooks) {
    const Texts& t = texts();
    const std::string term = titleSearchTerm(text);
    if (term.empty()) {
        call(hooks.status, t.emptyTerm);
        return {};
    }
    const double sv = val(start);
    // start holds the node of the last hit, and the search goes on behind it: "4" in a tree of 10
    // nodes looks at 5 to 10. Text without a positive number starts at node 1.
    const long long from = sv > 0 ? static_cast<long long>(std::min(sv, 2147483647.0)) : 0;
    if (from + 1 > tree_.count()) return {};

    call(hooks.status, t.searching);
    state_.addam = false;
    call(hooks.begin, 0u);
    int hit = 0;
    // The full-text search's comparison: a title is found however its yeh and kaf were typed, and a
    // vowelled title by the bare word.
    const fulltext::FoldedFinder finder(term);
    // Chapters are nodes only once their book was opened, so only those chapter titles are
    // searched. They stand after all the books, as nodes are added at the end.
    for (int i = static_cast<int>(from) + 1; i <= tree_.count(); ++i) {
        if (finder.find(tree_.node(i).text) != fulltext::FoldedFinder::npos) {
            hit = i;
            break;
        }
        call(hooks.step, static_cast<uint32_t>(i));
        if (state_.addam) break;
    }
    call(hooks.end);
    call(hooks.clearStatus);
    if (!hit) {
        call(hooks.status, t.notFound);
        return {};
    }
    // Stored only on a hit; a search that finds nothing leaves the start where it was.
    start = std::to_string(hit);
    return nodeClick(hit);
}

} // namespace tavorin
