#pragma once
// The library page of the browser without its widgets: the tree of books and chapters over the
// catalogue, the book selector, opening a node, the category filter, the title search and the chapter
// remembered when the window closes. The window mirrors the tree model into its tree control and puts
// what a step returns to show into the reading view.

#include "reader/library/catalogue.h"
#include "reader/startup/state.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavorin {

// Pictures of the window's image list, by key.
inline constexpr std::string_view kImageBook = "openbook";
inline constexpr std::string_view kImageBookSelected = "question";
inline constexpr std::string_view kImageChapter = "pen";
inline constexpr std::string_view kImageChapterSelected = "pencil";

struct TreeNode {
    std::string key, text, image, selectedImage, tag;
    int parent = 0; // node number of the parent; 0 for a root node
};

// Nodes keyed and numbered 1..count() in the order of addition; the order of the children of a node
// is the order in which they were added.
class TreeModel {
public:
    void clear();
    // Adds a node under parent (0: at the root). A key that is already there is refused: returns 0.
    int add(int parent, std::string key, std::string text, std::string_view image,
            std::string_view selectedImage, std::string tag = {});
    int count() const { return static_cast<int>(nodes_.size()); }
    const TreeNode& node(int i) const { return nodes_.at(static_cast<size_t>(i - 1)); }
    TreeNode& node(int i) { return nodes_.at(static_cast<size_t>(i - 1)); }
    int findKey(std::string_view key) const;
    std::vector<int> children(int parent) const;

    int selected() const { return selected_; } // 0: none
    void select(int i) { selected_ = (i >= 1 && i <= count()) ? i : 0; }

    // Changes each time the tree is cleared, so that a mirror knows to start over.
    unsigned generation() const { return generation_; }

private:
    std::vector<TreeNode> nodes_;
    std::unordered_map<std::string, int> byKey_;
    int selected_ = 0;
    unsigned generation_ = 0;
};

// What the reading view is to show after a step.
struct ShowResult {
    enum class Kind { Nothing, Header, Chapter } kind = Kind::Nothing;
    std::string body; // the page body: a header fragment or a chapter page
    // A chapter whose text cannot be read: body is the page that says so; the window logs why.
    std::optional<UnreadableChapter> unreadable = std::nullopt;
    // The book of the page (its code as stored), and the chapter's record and where its text starts in
    // the body (a chapter page).
    std::string code = {};
    uint32_t recno = 0;
    int64_t textStart = 0;
};

// What the long loops (tree build, title search) tell the window. Every member may be empty.
struct LoopHooks {
    std::function<void(uint32_t maximum)> begin;    // Escape runs run_esc from now on
    std::function<void(uint32_t value)> step;       // after each item: pending events are processed here
    std::function<void()> end;                      // Escape closes the window again
    std::function<void(const std::string&)> status; // transient status message (cp1256)
    std::function<void()> clearStatus;
};

// The cancel routine of the long loops: the message "صرفنظر شد" and addam set.
void run_esc(SharedState& state, const std::function<void(const std::string&)>& status);

// The book selector as the library page reads it.
struct BookSelector {
    enum class Kind { Empty, Field, Record, Code } kind = Kind::Empty;
    std::string field;    // Field: idall, idpersian or idarabic
    long long number = 0; // Field: the value; Record: the record number
    std::string code;     // Code: a book code (a resolved Record selector)
};
BookSelector parseBookSelector(std::string_view booklink);

// The category of a list entry: nullopt for all books, else the lan value.
std::optional<int> categoryOf(std::string_view entry);

// The three entries of the category list, cp1256, in their order.
const std::vector<std::string>& categoryEntries();

class LibraryPage {
public:
    // baseUrl: the installation folder's file address, for the cover pictures (read_book).
    LibraryPage(Catalogue& catalogue, SharedState& state, std::string baseUrl);

    TreeModel& tree() { return tree_; }
    const TreeModel& tree() const { return tree_; }
    uint32_t lastrec() const { return lastrec_; }

    // The library page shown: the first time (tree empty) the tree is built from the book selector
    // and the active node is opened; later the selected node is opened again.
    ShowResult menu1(const LoopHooks& hooks = {});

    // Opening a node as a click does. Sets the node's selection as the window shows it.
    ShowResult nodeClick(int node);

    // A chapter opened as the tree opens it: its book's chapters listed, its node selected and its page
    // shown. A chapter whose book the tree does not hold (another category) is shown without a node.
    ShowResult openChapter(uint32_t recno);

    // The title of a book by its code, trimmed: from its node, else from the book table (whose current
    // record stays where it is).
    std::string bookTitle(std::string_view code);

    // A category chosen in the list: the tree is rebuilt from the books of that category.
    ShowResult changeCategory(std::string_view entry, const LoopHooks& hooks = {});

    // Record number of the chapter table's current record: what the window stores on close.
    uint32_t currentChapterRecord() const { return catalogue_.chapters().recno(); }

    // Closing the window: BackForwardHelp emptied, the temporary pages erased, the current chapter
    // record written into the last-book file. False when that file could not be written.
    bool unload();

    // Title search step; start is the start position held as text with the search box.
    ShowResult search(std::string_view term, std::string& start, const LoopHooks& hooks = {});

private:
    void build(const LoopHooks& hooks);
    ShowResult show(const std::string& text);
    Catalogue& catalogue_;
    SharedState& state_;
    std::string baseUrl_;
    TreeModel tree_;
    uint32_t lastrec_ = 0;
    int active_ = 1;
};

// The title search term: trimmed, sp2, blanks collapsed.
std::string titleSearchTerm(std::string_view text);

// The chapter node key for a book code (as stored) and a record number: "B1_0000000037_".
std::string chapterKey(std::string_view code, uint32_t recno);

// The key of a full-text result node: the record number in six digits and "_" ("000037_").
std::string resultKey(uint32_t recno);

} // namespace tavorin
