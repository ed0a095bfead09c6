/*
 * Checks the walks over both tables, the errors on opening, and the exact HTML of book headers and
 * chapter pages. Each test writes a small library into a scratch directory and opens it through
 * Catalogue::open, so finding the files and reading the tables are exercised along with the code
 * under test. Expected record numbers are the places of the rows in the lists written, so
 * inserting or moving a row changes them.
 */
#include "reader/helpers/cp1256.h"
#include "reader/helpers/text.h"
#include "reader/library/catalogue.h"
#include "reader/library/test_support.h"
#include "reader/platform/error.h"

#include <gtest/gtest.h>

using namespace tavorin;
namespace fs = std::filesystem;

namespace {

using Book = test::BookRow;
using Chapter = test::ChapterRow;

// A library folder as the disc has it, the file names in the letter case of real discs.
void writeLibrary(const fs::path& base, const std::vector<Book>& books,
                  const std::vector<Chapter>& chapters) {
    schema::Widths widths = test::kTestWidths;
    // The expected title in LinesByCase depends on this width: its 14 characters are followed by 6
    // blanks.
    widths.bookName = 20;
    test::writeCatalogue(base, books, chapters, widths, {"DATA/LIBMAIN.DBF", "DATA/LibList.dbf"});
}

// GoogleTest makes a new fixture object for each test, so every test gets its own directory and
// freshly written tables.
class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The chapter rows are out of code order on purpose, so the constructor has to sort them.
        // Record 4 is marked deleted, and B10 is there because it sorts between B1 and B2 when
        // compared as text.
        writeLibrary(dir.path(),
                     {{"B2", "Second", "", "", "2", "2"},
                      {"B1", "First", "W", "P", "1", "1"},
                      {"B3", "Third", "", "", "0", "0"},
                      {"B4", "Fourth", "", "", "1", "4"}},
                     {{"B2", "two-a", "x", ""},      // 1
                      {"B1", "one-a", "x", ""},      // 2
                      {"B2", "two-b", "x", ""},      // 3
                      {"B1", "gone", "x", "", true}, // 4
                      {"B1", "one-b", "x", ""},      // 5
                      {"B10", "ten", "x", ""}});     // 6
    }
    test::ScratchDir dir;
};

// Collects record numbers from the first chapter of the code to the end of the whole index, not
// just to the end of that book. An unknown code gives an empty list.
std::vector<uint32_t> walk(ChapterTable& t, std::string_view code) {
    std::vector<uint32_t> seen;
    if (!t.seek(code)) return seen;
    // seek already stands on the first record, so it is recorded before the first skip.
    do
        seen.push_back(t.recno());
    while (t.skip());
    return seen;
}

} // namespace

TEST_F(CatalogueTest, ChapterOrderIsCodeThenRecordNumber) {
    Catalogue c = Catalogue::open(PathResolver(dir.path()));
    ChapterTable& t = c.chapters();
    EXPECT_EQ(t.recordCount(), 6u);
    // B1 has records 2 and 5, B10 has 6 and B2 has 1 and 3; the deleted record 4 is in neither
    // order.
    EXPECT_EQ(t.indexOrder(), (std::vector<uint32_t>{2, 5, 6, 1, 3}));
    EXPECT_EQ(t.physicalOrder(), (std::vector<uint32_t>{1, 2, 3, 5, 6}));
    EXPECT_EQ(walk(t, "B1"), (std::vector<uint32_t>{2, 5, 6, 1, 3}));
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.recno(), 7u); // the end position
    // Trailing blanks in the wanted code do not matter. B2 is the last code in the index, so this
    // walk shows its own chapters only.
    EXPECT_EQ(walk(t, "B2      "), (std::vector<uint32_t>{1, 3}));

    // The binary search stops at a B1 record here, and the equality test has to refuse it.
    EXPECT_FALSE(t.seek("B0"));
    EXPECT_EQ(t.recno(), t.endPosition());
    EXPECT_FALSE(t.skip());
    // Only trailing blanks are ignored, so the blank inside this code counts. The search stops at
    // B10 and refuses it.
    EXPECT_FALSE(t.seek("B1 x"));

    // go sets the position without a seek, and skip has to find the place in the index from the
    // record number alone: record 5 is second, and record 6 follows it.
    EXPECT_TRUE(t.go(5));
    EXPECT_EQ(rtrim(t.name()), "one-b");
    EXPECT_TRUE(t.skip());
    EXPECT_EQ(t.recno(), 6u);
    // All three refusals have to leave the table on record 6, which is checked after them.
    EXPECT_FALSE(t.go(4)); // deleted
    EXPECT_FALSE(t.go(0));
    EXPECT_FALSE(t.go(7));
    EXPECT_EQ(t.recno(), 6u);
    t.goEnd();
    EXPECT_EQ(t.name(), "");
}

TEST_F(CatalogueTest, BookFilterAndFind) {
    Catalogue c = Catalogue::open(PathResolver(dir.path()));
    BookTable& b = c.books();
    std::vector<uint32_t> seen;
    for (bool ok = b.goTop(); ok; ok = b.skip())
        seen.push_back(b.recno());
    // Without a filter the books come in physical order, not by code.
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3, 4}));

    b.setFilter(1);
    seen.clear();
    for (bool ok = b.goTop(); ok; ok = b.skip())
        seen.push_back(b.recno());
    EXPECT_EQ(seen, (std::vector<uint32_t>{2, 4}));
    EXPECT_TRUE(b.eof());
    // No book has this value, so goTop has to run through the table and stop at its end.
    b.setFilter(7);
    EXPECT_FALSE(b.goTop());
    EXPECT_TRUE(b.eof());
    b.setFilter(std::nullopt);

    ASSERT_TRUE(b.findByCode("B3"));
    EXPECT_EQ(b.recno(), 3u);
    // The code comes back with its padding, 8 characters in all, although the search was for the
    // bare B3.
    EXPECT_EQ(b.codebook(), "B3      ");
    // The field is stored as LAN, so this also shows that names are found in any letter case.
    EXPECT_EQ(b.numberField("lan"), 0);
    // B is only the start of the stored codes; a match needs the whole code. The failed search
    // also moves the table off record 3 to its end.
    EXPECT_FALSE(b.findByCode("B"));
    EXPECT_TRUE(b.eof());
    ASSERT_TRUE(b.go(4));
    EXPECT_EQ(b.numberField("idall"), 4);
    EXPECT_THROW(b.numberField("nothing"), ReaderError);
}

TEST(Catalogue, MissingOrWrongTablesAreClearErrors) {
    test::ScratchDir dir;
    // The error code has to be checked too, hence the catch. FAIL ends the test if nothing is
    // thrown, which would otherwise pass unnoticed.
    try {
        Catalogue::open(PathResolver(dir.path()));
        FAIL();
    } catch (const ReaderError& e) {
        EXPECT_EQ(e.code(), errc::FileNotFound);
    }
    fs::create_directories(dir.path() / "data");
    // This table has CODEBOOK only, so NAME is the first field found missing, and the message
    // gives it in lower case. The chapter table is still absent, but the book table is checked
    // first, so the error is TableCorrupt and not FileNotFound.
    dbf::Writer(dir.path() / "data" / "libmain", {{"CODEBOOK", 'C', 5}}).finish();
    try {
        Catalogue::open(PathResolver(dir.path()));
        FAIL();
    } catch (const ReaderError& e) {
        EXPECT_EQ(e.code(), errc::TableCorrupt);
        EXPECT_NE(std::string(e.what()).find("field name"), std::string::npos) << e.what();
    }
}

namespace {
// Does not position the table: the constructor already stands on the only record. The header is
// returned as a string of its own, so it outlives the catalogue and the directory.
std::string headerOf(const Book& book, std::string_view base) {
    test::ScratchDir dir;
    writeLibrary(dir.path(), {book}, {});
    Catalogue c = Catalogue::open(PathResolver(dir.path()));
    return read_book(c.books(), base);
}
} // namespace

// The bytes are written out by hand because LinesByCase builds its expected labels with the same
// conversion as the code, and would not notice a mistake in it.
TEST(BookHeader, PersianLabelsAreExactBytes) {
    const std::string h = headerOf({"K", "T", "a", "b", "1", "0"}, "/lib");
    EXPECT_NE(h.find("\xE4\xE6\xED\xD3\xE4\xCF\xE5: "), std::string::npos);      // author
    EXPECT_NE(h.find("\xE4\xC7\xD4\xD1: "), std::string::npos);                  // publisher
    EXPECT_NE(h.find("\xD2\xC8\xC7\xE4 \x98\xCA\xC7\xC8: "), std::string::npos); // language
    EXPECT_NE(h.find("</font>\xDD\xC7\xD1\xD3\xED<BR>"), std::string::npos);     // Persian
    EXPECT_NE(headerOf({"K", "T", "", "", "2", "0"}, "/lib").find("</font>\xDA\xD1\xC8\xED<BR>"),
              std::string::npos); // Arabic
}

TEST(BookHeader, LinesByCase) {
    const std::string author = cp1256::fromUtf8("نويسنده: "), publisher = cp1256::fromUtf8("ناشر: "),
                      language = cp1256::fromUtf8("زبان کتاب: "), fa = cp1256::fromUtf8("فارسي"),
                      ar = cp1256::fromUtf8("عربي");
    const std::string title = "<center><B><font color=red>Title <i>x</i>      </font></b></center> \r";
    // The cases cover trimmed names with a picture, blank names without one, and a lan of 0, which
    // reads as Arabic. The last base address is percent-encoded already and has to come through
    // without being encoded again.
    struct Case {
        Book book;
        std::string base, expected;
    } cases[] = {
        {{"B12", "Title <i>x</i>", "  Someone ", " Pub", "1", "3"},
         "file:///D:/Lib",
         title + "<font color=green>" + author + "</font>Someone<BR>\r" + "<font color=green>" + publisher +
             "</font>Pub<BR>\r" + "<font color=green>" + language + "</font>" + fa + "<BR>\r" +
             "<center><img src=\"file:///D:/Lib/images/bookimage/B12%20%20%20%20%20.png\"></center>\r"},
        {{"B12", "Title <i>x</i>", "\r\n", " \t\r", "2", "0"}, // blank lines and tabs are no author
         "file:///home/u/Lib",
         title + "<font color=green>" + language + "</font>" + ar + "<BR>\r"},
        {{"B12", "Title <i>x</i>", "", "", "0", "1"},
         "file:///home/u/%DA%A9%D8%AA%D8%A7%D8%A8",
         title + "<font color=green>" + language + "</font>" + ar + "<BR>\r" +
             "<center><img "
             "src=\"file:///home/u/%DA%A9%D8%AA%D8%A7%D8%A8/images/bookimage/B12%20%20%20%20%20.png\">"
             "</center>\r"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(headerOf(k.book, k.base), k.expected) << k.book.lan << " " << k.book.idall;
}

TEST(ChapterPage, BodyWithAndWithoutFootnotes) {
    test::ScratchDir dir;
    writeLibrary(dir.path(), {},
                 {{"B", "  Chapter ", "  line one\rline two  ", ""},
                  {"B", "C2", "text", "  note\rmore "},
                  {"B", "C3", "text", "   "},
                  {"B", "C4", "text", "\r\n\t \r\n"}});
    Catalogue c = Catalogue::open(PathResolver(dir.path()));
    ChapterTable& t = c.chapters();
    ASSERT_TRUE(t.go(1));
    // Only the blanks at the ends go; the carriage return inside the text stays.
    EXPECT_EQ(chapterPageBody(t), "<font color=Green><B><center>Chapter</center></b></font>"
                                  "<BR><p align=justify>line one\rline two</p>");
    ASSERT_TRUE(t.go(2));
    EXPECT_EQ(chapterPageBody(t), "<font color=Green><B><center>C2</center></b></font>"
                                  "<BR><p align=justify>text</p><BR> <hr> <font color=red>note\rmore</font>");
    // Footnotes of blanks, tabs and line ends only: no rule with nothing under it.
    for (uint32_t r : {3u, 4u}) {
        ASSERT_TRUE(t.go(r));
        EXPECT_EQ(chapterPageBody(t), "<font color=Green><B><center>C" + std::to_string(r) +
                                          "</center></b></font><BR><p align=justify>text</p>");
    }
}

// A chapter table that holds its texts in character fields (no memo file): pages and the search read
// them as the texts, instead of failing on every chapter.
TEST(ChapterPage, TextsInCharacterFields) {
    test::ScratchDir dir;
    std::filesystem::create_directories(dir.path() / "data");
    test::writeTable(dir.path() / "data" / "LibMain", schema::libMainFields(test::kTestWidths),
                     {{{"B", "Book", "", "", "1", "0", "0", "0"}}});
    // DSC and SUBDSC are of type C here, so the texts come from the record, padded to 30 and 10
    // characters. The page shows them without the padding because it trims both.
    test::writeTable(dir.path() / "data" / "LibList",
                     {{"CODEBOOK", 'C', 8}, {"NAME", 'C', 20}, {"DSC", 'C', 30}, {"SUBDSC", 'C', 10}},
                     {{{"B", "C1", "short text ab", "note"}}});
    Catalogue c = Catalogue::open(PathResolver(dir.path()));
    ASSERT_TRUE(c.chapters().go(1));
    EXPECT_EQ(chapterPageBody(c.chapters()), "<font color=Green><B><center>C1</center></b></font>"
                                             "<BR><p align=justify>short text ab</p><BR> <hr> <font color=red>note</font>");
}
