// The print window's tables, the printer in force, temp_rec, page ranges and the report definition.

#include "reader/helpers/dbf.h"
#include "reader/notepad/frmprint_core.h"
#include "reader/platform/error.h"
#include "reader/platform/test_support.h"

#include <gtest/gtest.h>

using namespace tavorin;
namespace fs = std::filesystem;

namespace tavorin::test {
namespace {

// Byte order puts every capital before the small letters, so "office" comes after "Zeta", although
// an alphabetical list would put it first.
TEST(FrmprintTables, PrintersSortedByCodeAndTheDefaultFoundWithoutCase) {
    const auto rows = sortPrinters({{"office", "file:/o"}, {"Trays", "file:/t"}, {"PDF", "cups-pdf:/"}, {"Zeta", "z"}});
    std::vector<std::string> names;
    for (const auto& r : rows)
        names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"PDF", "Trays", "Zeta", "office"})); // capitals first
    // The port has to move with its name when the rows are sorted.
    EXPECT_EQ(rows[1].port, "file:/t");
    EXPECT_EQ(defaultPrinterIndex(rows, "TRAYS"), 1);
    // The index refers to the sorted rows: "office" was first in the input and is now at 3.
    EXPECT_EQ(defaultPrinterIndex(rows, "Office"), 3);
    EXPECT_EQ(defaultPrinterIndex(rows, ""), -1);      // printers but no default: none selected
    EXPECT_EQ(defaultPrinterIndex(rows, "gone"), -1);
}

TEST(FrmprintTables, PaperPreselectionAndTheFourRule) {
    // Numbers 9 and 4 each occur twice, so that taking the last match and taking the first give
    // different rows.
    const std::vector<PaperRow> papers = {{"Letter", 1}, {"A4", 9}, {"Ledger", 4}, {"Tabloid", 4}, {"A4 wide", 9}};
    EXPECT_EQ(preselect(papers, 9), 4); // the last match stays
    EXPECT_EQ(preselect(papers, 11), -1);
    EXPECT_EQ(paperFourIndex(papers), 2);
    EXPECT_EQ(paperFourIndex({{"A4", 9}}), -1);
    EXPECT_EQ(preselect({}, 9), -1); // a driver that reports no papers
    // sizes Windows has no number for get unique ones above 256, in the driver's order
    EXPECT_EQ(paperNumbers({9, 0, 256, 1, 257, 0}), (std::vector<int>{9, 258, 259, 1, 257, 260}));
}

// The exception makes the destructor run during unwinding, the path a failed print takes. "Office"
// stays in force after this test, since the name is shared by the whole process.
TEST(FrmprintRun, TheEarlierPrinterIsInForceAgainAfterEveryRun) {
    setPrinterInForce("Office");
    try {
        PrinterForRun run("Trays");
        EXPECT_EQ(printerInForce(), "Trays");
        throw ReaderError(errc::PrinterNotReady, "the run fails");
    } catch (const ReaderError&) {
    }
    EXPECT_EQ(printerInForce(), "Office");
}

TEST(FrmprintRun, TempRecHoldsOneBlankRecordAndGoesAfterTheRun) {
    ScratchDir dir;
    // Declared outside the try block so that the path can still be checked after the table object
    // has gone.
    fs::path file;
    try {
        TempRec rec(dir.path());
        file = rec.file();
        // t is declared after rec and so is destroyed first, before the file is deleted.
        const dbf::Table t = dbf::Table::open(file);
        EXPECT_EQ(t.version(), 0x03); // FoxPro without memo fields
        EXPECT_EQ(t.recordCount(), 1u);
        // ASSERT ends the test here if the count is wrong, because the next lines index the first
        // field.
        ASSERT_EQ(t.fields().size(), 1u);
        EXPECT_EQ(t.fields()[0].name, "REC");
        EXPECT_EQ(t.fields()[0].type, 'N');
        EXPECT_EQ(rec.records(), 1u);
        throw std::runtime_error("the report fails");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(fs::exists(file));
    // The folder must be empty, which also catches a leftover under any other name.
    EXPECT_TRUE(fs::is_empty(dir.path()));
    // a folder that takes no file: the table cannot be made, and nothing stays
    EXPECT_THROW(TempRec(dir.path() / "missing"), ReaderError);
}

// Covers all pages, an end beyond the last page, a range inside the document, a start past the
// end, a reversed range, and a start of 0 that is raised to 1.
TEST(FrmprintRun, PageRanges) {
    EXPECT_EQ(pagesToRender(3, std::nullopt), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(pagesToRender(3, std::pair{2, 9999}), (std::vector<int>{2, 3}));
    EXPECT_EQ(pagesToRender(5, std::pair{2, 3}), (std::vector<int>{2, 3}));
    EXPECT_TRUE(pagesToRender(3, std::pair{4, 9999}).empty());
    EXPECT_TRUE(pagesToRender(3, std::pair{3, 2}).empty());
    EXPECT_EQ(pagesToRender(3, std::pair{0, 1}), (std::vector<int>{1}));
    // Leading blanks are skipped. Text without a number and values below 1 both give 0, so a
    // caller cannot tell them apart.
    EXPECT_EQ(pageNumber(" 12"), 12);
    EXPECT_EQ(pageNumber("x"), 0);
    EXPECT_EQ(pageNumber("-3"), 0);
}

TEST(FrmprintReport, DefinitionRead) {
    // The text mixes a comment, CRLF line ends and keys the reader does not know, none of which
    // may disturb the known keys.
    const ReportDefinition d = readReportDefinition("; comment\r\nformat=tavorin-report 1\r\nname=NOTEPAD2\r\n"
                                                    "page.size=A5\r\npage.orientation=landscape\r\n"
                                                    "page.margins.mm=10,12,14,16\r\ndirection=rtl\r\n"
                                                    "title.font=Vazirmatn,16,B\r\ntitle.rule=0\r\nunknown=kept out\r\n"
                                                    "footer.pagenumber=none\r\n");
    EXPECT_EQ(d.pageSize, "A5");
    EXPECT_TRUE(d.landscape);
    // The margins run top, right, bottom, left. Checking the second and the last shows that the
    // list was followed through all its commas.
    EXPECT_EQ(d.marginsMm[1], 12);
    EXPECT_EQ(d.marginsMm[3], 16);
    EXPECT_TRUE(d.rightToLeft);
    EXPECT_EQ(d.titleFont, "Vazirmatn,16,B");
    EXPECT_FALSE(d.titleRule);
    // text.field is not in the input, so the default must survive.
    EXPECT_EQ(d.textField, "matn_pr");
    EXPECT_EQ(d.footerPageNumber, "none");
    // A well-formed line is not enough: without the format line the definition is refused.
    EXPECT_THROW(readReportDefinition("name=NOTEPAD2\r\n"), ReaderError);
}

} // namespace
} // namespace tavorin::test
