#include "reader/helpers/cp1256.h"
#include "reader/helpers/text.h"
#include "reader/library/fulltext.h"
#include "reader/library/main_lib_core.h"
#include "reader/library/reading_view.h"
#include "reader/library/test_support.h"
#include "reader/platform/files.h"

#include <gtest/gtest.h>

using namespace tavorin;
namespace fs = std::filesystem;

namespace {

std::string fa(const char* utf8) {
    return cp1256::fromUtf8(utf8);
}

// Five books; chapters in physical order interleaved across books. Index order by code:
// A1 (1, 6), A2 (5), P1 (2, 4), P2 (3, 7); E1 has none.
void writeFixture(const fs::path& base) {
    test::writeCatalogue(
        base,
        {{"P1", "Persian one", "", "", "1", "1", "1", "0"},
         {"A1", "Arabic one", "", "", "2", "2", "0", "1"},
         {"P2", "Persian Two", "", "", "1", "3", "2", "0"},
         {"A2", "  Arabic Two  ", "", "", "2", "3", "0", "2"},
         {"E1", fa("Empty كِتابٌ"), "", "", "1", "0", "3", "0"}}, // vowelled
        {{"A1", "a1 one", "text a1 one", ""},
         {"P1", " p1 one ", "text p1 one", "note"},
         {"P2", "p2 one", "text p2 one", ""},
         {"P1", fa("p1 two \xda\xa9"), "text p1 two", ""}, // keheh, as a Persian keyboard types
         {"A2", "a2 one", "text a2 one", ""},
         {"A1", "a1 two", "text a1 two", ""},
         {"P2", "p2 two", "text p2 two", ""}});
}

class BookTreeTest : public ::testing::Test {
protected:
    void SetUp() override { state.lastbook = (dir.path() / "lastbook.rec").string(); }
    LibraryPage& page() {
        if (!page_) page_ = std::make_unique<LibraryPage>(cat, state, paths.baseDirText());
        return *page_;
    }
    const TreeNode& node(int i) { return page().tree().node(i); }
    const TreeNode& selectedNode() { return node(page().tree().selected()); }

    test::ScratchDir dir;
    bool written = (writeFixture(dir.path()), true);
    PathResolver paths{dir.path()};
    Catalogue cat = Catalogue::open(paths);
    SharedState state;
    std::unique_ptr<LibraryPage> page_;
};

TEST_F(BookTreeTest, BuildAddsBooksInTableOrderAndOpensTheFirst) {
    std::vector<uint32_t> progress;
    uint32_t maximum = 0;
    LoopHooks hooks;
    hooks.begin = [&](uint32_t m) { maximum = m; };
    hooks.step = [&](uint32_t v) { progress.push_back(v); };
    const ShowResult r = page().menu1(hooks);

    EXPECT_EQ(maximum, 5u);
    EXPECT_EQ(progress, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    ASSERT_EQ(page().tree().count(), 7); // five books, then the chapters of the opened first book
    EXPECT_EQ(node(4).key, "A2      _");
    EXPECT_EQ(node(4).text, "Arabic Two");
    EXPECT_EQ(node(4).image, "openbook");
    EXPECT_EQ(node(4).selectedImage, "question");
    cat.books().go(4);
    EXPECT_EQ(node(4).tag, "###A2      \r" + read_book(cat.books(), paths.baseDirText()));

    // The opened book carries its header alone and lists its chapters in index order.
    cat.books().go(1);
    const std::string header = read_book(cat.books(), paths.baseDirText());
    EXPECT_EQ(node(1).tag, header);
    EXPECT_EQ(r.kind, ShowResult::Kind::Header);
    EXPECT_EQ(r.body, header);
    EXPECT_EQ(node(6).key, "P1000000_0000000002_");
    EXPECT_EQ(node(6).text, "p1 one");
    EXPECT_EQ(node(6).tag, "         2");
    EXPECT_EQ(node(6).image, "pen");
    EXPECT_EQ(node(6).selectedImage, "pencil");
    EXPECT_EQ(node(6).parent, 1);
    EXPECT_EQ(node(7).tag, "         4");
    EXPECT_EQ(page().tree().selected(), 1);
    // After the listing the chapter table stands on the record after the book's chapters.
    EXPECT_EQ(page().currentChapterRecord(), 3u);

    // A chapter shows its page and becomes the current record; the book shows its header again.
    const ShowResult ch = page().nodeClick(6);
    EXPECT_EQ(ch.kind, ShowResult::Kind::Chapter);
    EXPECT_EQ(ch.body, "<font color=Green><B><center>p1 one</center></b></font><BR><p align=justify>text p1 "
                       "one</p><BR> <hr> <font color=red>note</font>");
    EXPECT_EQ(page().currentChapterRecord(), 2u);
    EXPECT_EQ(page().nodeClick(1).body, header);
    EXPECT_EQ(page().tree().count(), 7);
    EXPECT_EQ(page().currentChapterRecord(), 2u);

    // The library page shown again keeps the tree and reopens the selected node.
    EXPECT_EQ(page().menu1().body, header);
    EXPECT_EQ(page().tree().count(), 7);
}

// Bookmarks and history open a chapter as the tree does: its book listed, its node selected.
TEST_F(BookTreeTest, OpenChapterListsItsBookAndSelectsItsNode) {
    page().menu1();                             // P1 opened
    const ShowResult r = page().openChapter(5); // A2, not opened yet
    EXPECT_EQ(r.kind, ShowResult::Kind::Chapter);
    EXPECT_EQ(r.recno, 5u);
    EXPECT_EQ(r.code, "A2      ");
    EXPECT_EQ(r.textStart, 6); // "a2 one"
    EXPECT_EQ(selectedNode().key, "A2000000_0000000005_");
    EXPECT_EQ(page().currentChapterRecord(), 5u);
    const int count = page().tree().count();
    EXPECT_EQ(page().openChapter(4).recno, 4u); // P1, listed already: nothing listed twice
    EXPECT_EQ(selectedNode().key, "P1000000_0000000004_");
    EXPECT_EQ(page().tree().count(), count);
    EXPECT_EQ(page().openChapter(99).kind, ShowResult::Kind::Nothing);
    EXPECT_EQ(page().nodeClick(1).code, "P1      "); // a header names its book
    EXPECT_EQ(page().bookTitle("A2"), "Arabic Two");

    // A book the tree does not hold (another category): the chapter is shown without a node.
    page().changeCategory(categoryEntries()[1]);
    const int selected = page().tree().selected();
    EXPECT_NE(page().openChapter(6).body.find("a1 two"), std::string::npos);
    EXPECT_EQ(page().tree().selected(), selected);
    EXPECT_EQ(page().bookTitle("A1"), "Arabic one");
}

TEST_F(BookTreeTest, SelectorChoosesTheBookToOpen) {
    struct Case {
        std::string booklink;
        std::string book; // key of the book opened
    };
    const Case cases[] = {
        {"", "P1      _"},
        {"idall = 3", "A2      _"}, // two books share 3: the later
        {"idpersian = 2", "P2      _"},
        {"idarabic = 1", "A1      _"},
        {"idall = 77", "P1      _"},
        {"###5", "A2      _"},
        {"###0", "P1      _"},
        {"###", "P1      _"},
        {"###99", "P1      _"},
        {"###abc", "P1      _"},
        {"nonsense", "P1      _"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.booklink);
        page_.reset();
        state.booklink = c.booklink;
        page().menu1();
        EXPECT_TRUE(state.booklink.empty());
        const int sel = page().tree().selected();
        ASSERT_GT(sel, 0);
        const TreeNode& s = node(sel);
        EXPECT_EQ(s.parent ? node(s.parent).key : s.key, c.book);
        EXPECT_EQ(page().lastrec(), 0u);
    }
}

TEST_F(BookTreeTest, LastBookRecordReopensItsChapter) {
    state.booklink = "###4";
    const ShowResult r = page().menu1();
    EXPECT_EQ(r.kind, ShowResult::Kind::Chapter);
    EXPECT_NE(r.body.find("text p1 two"), std::string::npos);
    EXPECT_EQ(selectedNode().key, "P1000000_0000000004_");
    EXPECT_EQ(page().currentChapterRecord(), 4u);
    EXPECT_EQ(page().lastrec(), 0u);
}

TEST_F(BookTreeTest, BookWithoutChaptersShowsItsHeader) {
    page().menu1();
    const int n = page().tree().count();
    const ShowResult r = page().nodeClick(5);
    EXPECT_EQ(r.kind, ShowResult::Kind::Header);
    EXPECT_EQ(page().tree().count(), n);
    EXPECT_EQ(page().nodeClick(5).body, r.body);
    EXPECT_TRUE(page().tree().children(5).empty());
}

TEST_F(BookTreeTest, UnloadStoresTheChapterAfterTheOpenedBook) {
    ASSERT_TRUE(writeWholeFile(state.lastbook, "123456789\r\n"));
    state.BackForwardHelp = "x";
    page().menu1(); // P1 opened: next in index order is P2's first chapter, record 3
    EXPECT_TRUE(page().unload());
    EXPECT_EQ(readWholeFile(state.lastbook), "3");
    EXPECT_TRUE(state.BackForwardHelp.empty());

    // The last book in index order leaves the end position.
    page().nodeClick(3);
    EXPECT_TRUE(page().unload());
    EXPECT_EQ(readWholeFile(state.lastbook), "8");

    // The next continue-reading with that number opens the first book.
    page_.reset();
    state.booklink = "###8";
    page().menu1();
    EXPECT_EQ(page().tree().selected(), 1);
}

TEST_F(BookTreeTest, UnloadReplacesALinkInsteadOfWritingThroughIt) {
    const fs::path target = dir.path() / "target";
    ASSERT_TRUE(writeWholeFile(target, "keep"));
    if (!test::makeSymlink(target, state.lastbook)) GTEST_SKIP() << "no symbolic links on this system";
    page().menu1();
    EXPECT_TRUE(page().unload());
    EXPECT_EQ(readWholeFile(target), "keep");
    EXPECT_FALSE(fs::is_symlink(state.lastbook));
    EXPECT_EQ(readWholeFile(state.lastbook), "3");
}

TEST_F(BookTreeTest, CategoryChangeRebuildsFromTheFilteredBooks) {
    page().menu1();
    std::vector<uint32_t> progress;
    uint32_t maximum = 0;
    LoopHooks hooks;
    hooks.begin = [&](uint32_t m) { maximum = m; };
    hooks.step = [&](uint32_t v) { progress.push_back(v); };
    const ShowResult r = page().changeCategory(categoryEntries()[2], hooks);
    EXPECT_EQ(maximum, 5u); // counted without the filter
    EXPECT_EQ(progress, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(node(1).key, "A1      _");
    EXPECT_EQ(node(2).key, "A2      _");
    EXPECT_EQ(page().tree().count(), 4); // A1 opened with its two chapters
    EXPECT_EQ(r.kind, ShowResult::Kind::Header);
    EXPECT_FALSE(cat.books().filter().has_value());

    page().changeCategory(categoryEntries()[1]);
    EXPECT_EQ(node(3).key, "E1      _");
    page().changeCategory(categoryEntries()[0]);
    EXPECT_EQ(node(5).key, "E1      _");
    EXPECT_FALSE(cat.books().filter().has_value());
}

TEST_F(BookTreeTest, CategoryEntriesAreRecognisedByTheirWord) {
    EXPECT_EQ(categoryEntries()[0], fa(" تمامي کتب "));
    EXPECT_EQ(categoryOf(categoryEntries()[0]), std::nullopt);
    EXPECT_EQ(categoryOf(categoryEntries()[1]), 1);
    EXPECT_EQ(categoryOf(categoryEntries()[2]), 2);
}

TEST_F(BookTreeTest, EscapeDuringTheBuildKeepsTheBooksAddedSoFar) {
    std::string message;
    LoopHooks hooks;
    hooks.step = [&](uint32_t v) {
        if (v == 2) run_esc(state, [&](const std::string& m) { message = m; });
    };
    state.booklink = "idarabic = 2"; // A2, never reached
    page().menu1(hooks);
    EXPECT_EQ(message, fa("صرفنظر شد"));
    EXPECT_TRUE(state.addam);
    EXPECT_EQ(node(1).key, "P1      _");
    EXPECT_EQ(node(2).key, "A1      _");
    EXPECT_EQ(page().tree().count(), 4); // two books, then P1's chapters
    EXPECT_TRUE(state.booklink.empty());
}

class TitleSearchTest : public BookTreeTest {
protected:
    std::vector<std::string> messages;
    LoopHooks hooks() {
        LoopHooks h;
        h.status = [this](const std::string& m) { messages.push_back(m); };
        h.clearStatus = [this] { messages.push_back("<clear>"); };
        return h;
    }
};

TEST_F(TitleSearchTest, StepsVisitHitsInNodeOrder) {
    page().menu1(); // P1 opened: nodes 6, 7 are its chapters
    std::string start;
    std::vector<std::string> hits;
    for (int i = 0; i < 8; ++i) {
        messages.clear();
        const ShowResult r = page().search(" one ", start, hooks());
        if (r.kind == ShowResult::Kind::Nothing) break;
        hits.push_back(selectedNode().key);
    }
    // Books with "one", P1's chapter "p1 one", then chapters of A1 which the hit on A1 listed at
    // the end of the node order ("a1 one").
    EXPECT_EQ(hits, (std::vector<std::string>{"P1      _", "A1      _", "P1000000_0000000002_",
                                              "A1000000_0000000001_"}));
    EXPECT_EQ(messages.back(), fa("موردي يافت نشد"));
    EXPECT_EQ(start, "8");
    // A further step searches the same range again.
    EXPECT_EQ(page().search("one", start, hooks()).kind, ShowResult::Kind::Nothing);
    EXPECT_EQ(start, "8");
}

TEST_F(TitleSearchTest, TermIsTrimmedFoldedAndCollapsed) {
    page().menu1();
    std::string start;
    page().search("Arabic    Two", start, hooks());
    EXPECT_EQ(selectedNode().key, "A2      _");
    EXPECT_EQ(messages.front(), fa("سيستم در حال جستجو لطفا براي لحظاتي صبر كنيد"));
    EXPECT_EQ(messages[1], "<clear>");

    // A title typed as the page shows it (keheh) is found although the term is folded to kaf.
    start.clear();
    page().search(fa("two \xda\xa9"), start, hooks());
    EXPECT_EQ(selectedNode().key, "P1000000_0000000004_");
}

TEST_F(TitleSearchTest, AVowelledTitleIsFoundByTheBareWord) {
    page().menu1();
    std::string start;
    page().search(fa("کتاب"), start, hooks()); // typed bare, with keheh
    EXPECT_EQ(selectedNode().key, "E1      _");
    // Typed with a mark, the word is compared exactly: the title holds other marks.
    start.clear();
    EXPECT_EQ(page().search(fa("كَتاب"), start, hooks()).kind, ShowResult::Kind::Nothing);
    EXPECT_EQ(messages.back(), fa("موردي يافت نشد"));
}

TEST_F(TitleSearchTest, EmptyTermAndExhaustedTree) {
    page().menu1();
    std::string start = "3";
    page().search("   ", start, hooks());
    EXPECT_EQ(messages, (std::vector<std::string>{fa("عبارت جستجو خالي مي باشد")}));
    EXPECT_EQ(start, "3");
    messages.clear();
    start = "7"; // the last node: nothing to examine, nothing said
    EXPECT_EQ(page().search("one", start, hooks()).kind, ShowResult::Kind::Nothing);
    EXPECT_TRUE(messages.empty());
}

TEST_F(TitleSearchTest, ChapterOfAnUnopenedBookIsFoundOnceOpened) {
    page().menu1();
    std::string start;
    page().search("p2 two", start, hooks());
    EXPECT_EQ(messages.back(), fa("موردي يافت نشد"));
    page().nodeClick(3);
    start.clear();
    page().search("p2 two", start, hooks());
    EXPECT_EQ(selectedNode().key, "P2000000_0000000007_");
}

TEST_F(TitleSearchTest, EscapeStopsTheScan) {
    page().menu1();
    LoopHooks h = hooks();
    h.step = [&](uint32_t) { run_esc(state, h.status); };
    std::string start;
    page().search("p1 one", start, h);
    EXPECT_EQ(messages, (std::vector<std::string>{fa("سيستم در حال جستجو لطفا براي لحظاتي صبر كنيد"),
                                                  fa("صرفنظر شد"), "<clear>", fa("موردي يافت نشد")}));
    EXPECT_TRUE(start.empty());
}

} // namespace

TEST(NodeKeys, ChapterAndResultKeysPadTheRecordNumberWithZeros) {
    EXPECT_EQ(chapterKey("B1", 37), "B1_0000000037_");
    EXPECT_EQ(chapterKey("B1  ", 1), "B100_0000000001_"); // every blank turns to 0, the padding too
    EXPECT_EQ(resultKey(37), "000037_");
    EXPECT_EQ(resultKey(1234567), "234567_"); // wider than six digits: the last six
}

// One damaged chapter (its memo block points past the end of the memo file) and one too long to show
// cost those chapters only: the tree lists them, opening one shows the page that says it cannot be read
// (with its title, and the size of the long one), continue-reading to one builds the tree as usual,
// and the title search goes on past them.
TEST_F(BookTreeTest, AChapterThatCannotBeReadShowsItsPageAndHidesNothing) {
    test::damageMemo(dir.path() / "data" / "LibList.dbf", 4); // P1's "p1 two"
    test::setMemoLength(dir.path(), 2, (64ull << 20) + 1);     // P1's "p1 one"
    cat = Catalogue::open(paths);

    state.booklink = "###4";
    ShowResult r = page().menu1();
    EXPECT_EQ(page().tree().count(), 7); // five books, P1's two chapters
    EXPECT_EQ(selectedNode().key, "P1000000_0000000004_");
    EXPECT_EQ(r.kind, ShowResult::Kind::Chapter);
    ASSERT_TRUE(r.unreadable);
    EXPECT_EQ(r.unreadable->recno(), 4u);
    EXPECT_EQ(r.unreadable->code(), errc::TableCorrupt);
    EXPECT_EQ(r.body, "<font color=Green><B><center>" + fa("p1 two \xda\xa9") + "</center></b></font>" +
                          "<BR><p align=justify>" + fa("متن اين فصل قابل خواندن نمي باشد.") + "<BR>" +
                          fa("اطلاعات اين فصل در فايل كتابخانه آسيب ديده يا در دسترس نيست.") + "</p>");

    r = page().nodeClick(page().tree().findKey("P1000000_0000000002_"));
    ASSERT_TRUE(r.unreadable);
    EXPECT_EQ(r.unreadable->code(), errc::StringTooLong);
    EXPECT_NE(r.body.find(fa("حجم متن اين فصل 65 مگابايت است و متني بيش از 64 مگابايت در صفحه نمايش داده نمي شود.")),
              std::string::npos);
    EXPECT_NE(r.body.find("p1 one"), std::string::npos);
    EXPECT_EQ(page().currentChapterRecord(), 2u); // the chapter stands as opened

    // The title search passes both on its way: each opens as a click does, the next step goes on.
    std::string start;
    std::vector<std::string> keys;
    for (ShowResult s = page().search("p1", start); s.kind != ShowResult::Kind::Nothing; s = page().search("p1", start))
        keys.push_back(selectedNode().key + (s.unreadable ? " unreadable" : ""));
    EXPECT_EQ(keys, (std::vector<std::string>{"P1000000_0000000002_ unreadable", "P1000000_0000000004_ unreadable"}));
    // The long one is still searched, in place.
    std::vector<uint32_t> found;
    fulltext::ScanHooks hooks;
    hooks.found = [&](const fulltext::Hit& h) { found.push_back(h.recno); };
    const fulltext::ScanSummary sum = fulltext::scan(cat.chapters(), fulltext::makeQuery("text p1", 2), hooks);
    EXPECT_EQ(found, (std::vector<uint32_t>{2}));
    EXPECT_EQ(sum.skipped, 1);

    // The intact chapters open as before.
    r = page().nodeClick(page().tree().findKey("P2      _"));
    r = page().nodeClick(page().tree().findKey("P2000000_0000000003_"));
    EXPECT_FALSE(r.unreadable);
    EXPECT_NE(r.body.find("text p2 one"), std::string::npos);
}
