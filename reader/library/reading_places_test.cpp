/*
 * Checks chapter keys, text lengths, the remembered positions, the session history and the
 * bookmarks. Tests that need a disc or a state folder make a Library, which writes a four-record
 * catalogue into a scratch folder and opens it. Restarts are played by saving to the state folder
 * and loading into a second object. The record numbers in the expectations are those of the
 * fixture's rows, so the two must change together.
 */
#include "reader/helpers/cp1256.h"
#include "reader/library/bookmarks.h"
#include "reader/library/catalogue.h"
#include "reader/library/reading_places.h"
#include "reader/library/test_support.h"
#include "reader/platform/files.h"

#include <gtest/gtest.h>

using namespace tavorin;
namespace fs = std::filesystem;
using test::cp;

namespace {

// Two books; "B 2" has a blank inside its code. Record 4 is deleted.
void writeFixture(const fs::path& base) {
    // Records are numbered from 1 in row order: 1 and 3 are live chapters of "B1", 2 belongs to "B
    // 2". Reordering the rows breaks the lookups below.
    test::writeCatalogue(base, {{"B1", "One"}, {"B 2", "Two"}},
                         {{"B1", cp("فصل يک"), "text one", ""},
                          {"B 2", "second", "text two", ""},
                          {"B1", "third", "text three", ""},
                          {"B1", "gone", "text", "", true}});
}

// Members are initialised in the order declared, and each step needs the one before: folder,
// catalogue files, resolver, open catalogue.
struct Library {
    test::ScratchDir dir;
    // The comma expression turns a void call into an initialiser, so that the files exist before
    // Catalogue::open runs.
    bool written = (writeFixture(dir.path()), true);
    PathResolver paths{dir.path()};
    Catalogue cat = Catalogue::open(paths);
    fs::path state = dir.path() / "config" / "tavorin";
};

} // namespace

TEST(ReadingPlaces, KeysNameChaptersOnlyWhileTheyAreThere) {
    EXPECT_EQ(placeKey("B12   ", 37), "B12_0000000037_");
    const auto ref = parsePlaceKey("B_1_0000000037_"); // an underscore inside the code
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->code, "B_1");
    EXPECT_EQ(ref->recno, 37u);
    // In turn: empty, too short for ten digits, a letter among the digits, record 0, a missing
    // first underscore, and a number above 4294967295.
    for (const char* bad :
         {"", "B1_37_", "B1_000000003x_", "B1_0000000000_", "B1-0000000037_", "B1_9999999999_"})
        EXPECT_EQ(parsePlaceKey(bad), std::nullopt) << bad;

    Library lib;
    ChapterTable& ch = lib.cat.chapters();
    // Stands on a record none of the lookups name, so a lookup that moved the table would show in
    // the last check.
    ASSERT_TRUE(ch.go(3));
    EXPECT_EQ(findPlace(ch, placeKey("B 2", 2)), 2u);
    EXPECT_EQ(findPlace(ch, placeKey("B1", 2)), std::nullopt); // another book's chapter now
    EXPECT_EQ(findPlace(ch, placeKey("B1", 4)), std::nullopt); // deleted
    EXPECT_EQ(findPlace(ch, placeKey("B1", 9)), std::nullopt); // beyond the table
    EXPECT_EQ(ch.recno(), 3u);                                 // what the window stores on close is not moved
}

// The text before the chapter text, as the page's document counts it: what a place's offset into the
// chapter text is measured from.
TEST(ReadingPlaces, TextLengthCountsAsTheDocumentDoes) {
    // The second case adds up as a, &amp;, b, &#1576; and the unclosed &nbsp at one each,
    // &#x1F600; at two, the comment at nothing despite its inner '>', and c at one: 8. In the
    // last, neither ampersand starts a reference, so all four characters count.
    const struct {
        const char* html;
        int64_t length;
    } cases[] = {
        {"<font color=Green><B><center>abc</center></b></font>", 3},
        {"a&amp;b&#1576;&#x1F600;&nbsp<!-- x > y -->c", 8},
        {"a\r\nb\rc", 5},
        {"a < b <br/>", 6},
        {"&; &", 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(htmlTextLength(c.html), c.length) << c.html;
    EXPECT_EQ(
        chapterTextStart("<font color=Green><B><center>Title</center></b></font><BR><p align=justify>text"),
        5);
    EXPECT_EQ(chapterTextStart("no chapter text"), 0);
}

TEST(ReadingPlaces, PositionsKeepTheLatestChaptersAndSurviveARestart) {
    Library lib;
    ReadingPositions p = ReadingPositions::load(lib.state);
    EXPECT_EQ(p.size(), 0u);
    // One more than the limit: record 501 pushes out record 1 and leaves record 2 the oldest. The
    // records need not exist, since the list does not consult the catalogue.
    for (uint32_t r = 1; r <= kRememberedChapters + 1; ++r)
        p.remember(placeKey("B1", r), r * 10);
    p.remember(placeKey("B1", 2), -3); // read again: to the front, with its new place
    ASSERT_TRUE(p.save(lib.state));

    const ReadingPositions back = ReadingPositions::load(lib.state);
    EXPECT_EQ(back.size(), kRememberedChapters);
    EXPECT_EQ(back.find(placeKey("B1", 1)), std::nullopt); // the oldest was forgotten
    EXPECT_EQ(back.find(placeKey("B1", 2)), -3);
    EXPECT_EQ(back.find(placeKey("B1", kRememberedChapters + 1)), int64_t(kRememberedChapters + 1) * 10);
}

// A cut or foreign state file is set aside with its bytes kept, and the reader starts clean.
TEST(ReadingPlaces, DamagedStateFilesAreSetAside) {
    Library lib;
    ReadingPositions p;
    p.remember(placeKey("B1", 1), 5);
    ASSERT_TRUE(p.save(lib.state));
    const std::string whole = test::readBytes(lib.state / "positions.json");
    // A file cut in half, one of another format, and one of the right format with another version.
    for (const std::string& bad :
         {whole.substr(0, whole.size() / 2), std::string(R"({"format":"x","version":1})"),
          std::string(R"({"format":"tavorin-positions","version":2})")}) {
        // Written afresh each round, because the load before moved the file away; the damaged copy
        // must then hold this round's bytes, not the last round's.
        writeWholeFile(lib.state / "positions.json", bad);
        EXPECT_EQ(ReadingPositions::load(lib.state).size(), 0u);
        EXPECT_FALSE(fs::exists(lib.state / "positions.json"));
        EXPECT_EQ(test::readBytes(lib.state / "positions.json.damaged"), bad);
    }
    // Bookmarks get the same treatment: twenty bytes of JSON cannot parse.
    writeWholeFile(lib.state / "bookmarks.json", whole.substr(0, 20));
    EXPECT_TRUE(Bookmarks::load(lib.state).list().empty());
    EXPECT_TRUE(fs::exists(lib.state / "bookmarks.json.damaged"));
}

TEST(ReadingPlaces, HistoryWalksBackAndForwardWithThePlacesLeft) {
    const auto chapter = [](uint32_t r) {
        Visit v;
        v.recno = r;
        return v;
    };
    // Has the same record as chapter(1), so the kind alone must keep the two pages apart.
    Visit result;
    result.kind = Visit::Kind::Result;
    result.recno = 1;
    result.query = fulltext::makeQuery("text", 1);
    result.option = 1;

    ReadingHistory h;
    EXPECT_EQ(h.back(), nullptr);
    h.visit(chapter(1));
    h.leave(100);
    h.visit(result);
    h.leave(7);
    // Must also leave the place 7 alone, which is checked after going back.
    h.visit(result); // the same page again: nothing new
    h.visit(chapter(3));
    EXPECT_EQ(h.size(), 3u);
    EXPECT_FALSE(h.canGoForward());

    const Visit* v = h.back();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->kind, Visit::Kind::Result);
    EXPECT_EQ(v->place, 7);
    // Replaces the 7 on the page now shown; going forward to it later must give 8.
    h.leave(8);
    v = h.back();
    EXPECT_EQ(v->recno, 1u);
    EXPECT_EQ(v->place, 100);
    // A refused step back leaves the first chapter shown, so the next step forward reaches the
    // result.
    EXPECT_EQ(h.back(), nullptr);
    EXPECT_EQ(h.forward()->place, 8);

    // A visit after going back forgets the pages ahead.
    h.visit(chapter(2));
    EXPECT_FALSE(h.canGoForward());
    // Chapter 1, the result and chapter 2; chapter 3 was dropped.
    EXPECT_EQ(h.size(), 3u);
    EXPECT_EQ(h.back()->kind, Visit::Kind::Result);

    // Another search's result of the same chapter is another page.
    Visit other = result;
    other.query = fulltext::makeQuery("one", 1);
    EXPECT_FALSE(other.samePage(result));

    // Each record differs from the one before, so none of the 205 visits is skipped as the page
    // shown.
    for (uint32_t r = 1; r <= ReadingHistory::kLimit + 5; ++r)
        h.visit(chapter(r + 10));
    EXPECT_EQ(h.size(), ReadingHistory::kLimit);
}

TEST(Bookmarks, MadeRenamedDeletedAndKeptAcrossARestart) {
    Library lib;
    Bookmarks b = Bookmarks::load(lib.state);
    b.add({"", placeKey("B1", 1), 40, "first", "One", "فصل يک"});
    b.add({"", placeKey("B 2", 2), 0, "second", "Two", "second"});
    ASSERT_EQ(b.list().size(), 2u);
    // The first bookmark made is at index 1, as a new one goes to the front. Both were added with
    // an empty id, so the ids compared here were given by add.
    const std::string firstId = b.list()[1].id, secondId = b.list()[0].id;
    EXPECT_NE(firstId, secondId);
    EXPECT_TRUE(b.rename(firstId, "نام تازه"));
    ASSERT_TRUE(b.save(lib.state));

    Bookmarks back = Bookmarks::load(lib.state);
    ASSERT_EQ(back.list().size(), 2u);
    EXPECT_EQ(back.list()[0].name, "second"); // the newest first
    EXPECT_EQ(back.find(firstId)->name, "نام تازه");
    EXPECT_EQ(back.find(firstId)->offset, 40);
    EXPECT_TRUE(back.remove(secondId));
    EXPECT_FALSE(back.remove(secondId));
    EXPECT_EQ(back.list().size(), 1u);
}

// The first of their bookmarks shares chapter and offset with mine but not its name: the place
// decides what is a duplicate. Imported entries go behind the existing ones.
TEST(Bookmarks, ExportedAndImportedWithoutDuplicates) {
    Library lib;
    Bookmarks mine;
    mine.add({"", placeKey("B1", 1), 40, "first", "One", ""});
    Bookmarks theirs;
    theirs.add({"", placeKey("B1", 1), 40, "same place", "One", ""});
    theirs.add({"", placeKey("B1", 3), 2, "other", "One", "third"});
    const std::string file = theirs.exportText();

    EXPECT_EQ(mine.importText(file), 1u);
    ASSERT_EQ(mine.list().size(), 2u);
    EXPECT_EQ(mine.list()[1].name, "other");
    EXPECT_EQ(mine.importText(file), 0u); // a second import adds nothing
    // Refused text gives nullopt, distinct from the 0 of a valid file with nothing new, and leaves
    // the list as it was.
    EXPECT_EQ(mine.importText("{\"format\":\"tavorin-positions\",\"version\":1}"), std::nullopt);
    EXPECT_EQ(mine.importText(file.substr(0, file.size() - 3)), std::nullopt);
    EXPECT_EQ(mine.list().size(), 2u);
}

TEST(Bookmarks, FoundWhereTheirChapterIsOrReportedGone) {
    Library lib;
    const ChapterTable& ch = lib.cat.chapters();
    // Sets the key and the chapter title, the two things these lookups turn on.
    const auto at = [](std::string key, std::string title) {
        return Bookmark{"", std::move(key), 0, "", "", title};
    };
    EXPECT_EQ(findBookmark(ch, at(placeKey("B1", 1), "فصل يک")), 1u);
    // With no title to compare, the key alone is enough.
    EXPECT_EQ(findBookmark(ch, at(placeKey("B1", 1), "")), 1u);
    // The disc's records moved: the book's only chapter of that title.
    EXPECT_EQ(findBookmark(ch, at(placeKey("B1", 1), "third")), 3u);
    EXPECT_EQ(findBookmark(ch, at(placeKey("B1", 2), "")), std::nullopt);       // another book's chapter
    // The title does not help either: the search by title passes over deleted records.
    EXPECT_EQ(findBookmark(ch, at(placeKey("B1", 4), "gone")), std::nullopt);   // deleted
    EXPECT_EQ(findBookmark(ch, at(placeKey("B9", 1), "فصل يک")), std::nullopt); // a book the disc lacks
}

TEST(Bookmarks, NamedByBookChapterAndFirstWords) {
    // Outer blanks go, the line end becomes a blank, and the ellipsis follows the words; without
    // words, as in the next check, there is none.
    EXPECT_EQ(bookmarkName("کتاب", "فصل", "  alpha beta\ngamma "), "کتاب - فصل: alpha beta gamma…");
    EXPECT_EQ(bookmarkName("کتاب", "", ""), "کتاب");
    // Long words stop at the limit, never inside a letter.
    std::string longWord;
    // Two bytes each in UTF-8, 76 in all: fewer than sixty letters but more than sixty bytes, so
    // the cut after 30 letters shows that the limit counts bytes.
    for (int i = 0; i < 38; ++i)
        longWord += "ب";
    EXPECT_EQ(bookmarkName("", "", std::string(100, 'a') + " " + longWord), std::string(60, 'a') + "…");
    EXPECT_EQ(bookmarkName("", "", longWord), longWord.substr(0, 60) + "…");
}
