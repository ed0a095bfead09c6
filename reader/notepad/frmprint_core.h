#pragma once
// The print window's logic without the toolkit: the printer, paper and source tables with their
// preselection, the printer in force kept around every run, the one-record table temp_rec, the page
// range, and the report definition NOTEPAD2.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavorin {

struct PrinterRow { // arrPrint
    std::string name;
    std::string port;
};
struct PaperRow { // arrHirtia (paper sizes) and arrSursa (paper sources)
    std::string name;
    int number = 0;
};

// Sorted by name in ascending character-code order.
std::vector<PrinterRow> sortPrinters(std::vector<PrinterRow> rows);
// The first row whose name, upper-cased, equals the default's upper-cased; -1 when none does (a
// system with printers but no default: no printer is selected until the user picks one).
int defaultPrinterIndex(const std::vector<PrinterRow>& rows, std::string_view defaultName);
// The row whose number equals current; when several do the last stays; -1 when none does.
int preselect(const std::vector<PaperRow>& rows, int current);
// At opening only: the first paper numbered 4, which is chosen over the printer's current size; -1.
int paperFourIndex(const std::vector<PaperRow>& papers);

// Paper numbers as the Windows driver gives them, from the toolkit's: a size Windows has no number
// for (0, or 256, its first custom number) gets a number of its own above 256, counted in the
// driver's order, so that every row keeps a unique number.
std::vector<int> paperNumbers(const std::vector<int>& windowsIds);

// The reader's printer in force (by name); the system's default until something else is made it.
const std::string& printerInForce();
void setPrinterInForce(std::string name);

// Makes a printer the printer in force for one run and the earlier one again afterwards, whatever
// happens in between.
class PrinterForRun {
public:
    explicit PrinterForRun(const std::string& printer);
    ~PrinterForRun();
    PrinterForRun(const PrinterForRun&) = delete;
    PrinterForRun& operator=(const PrinterForRun&) = delete;

private:
    std::string earlier_;
};

// temp_rec: a FoxPro table with one numeric field `rec` and one blank record, created exclusively in
// the folder (a name of its own, never an existing file or link) and deleted when it goes.
class TempRec {
public:
    explicit TempRec(const std::filesystem::path& folder);
    ~TempRec();
    TempRec(const TempRec&) = delete;
    TempRec& operator=(const TempRec&) = delete;
    const std::filesystem::path& file() const { return file_; }
    // How many times the report's detail prints: the table's records.
    unsigned records() const;

private:
    std::filesystem::path file_;
};

// The pages a run renders, numbered from 1: all of them, or those of the range that exist.
std::vector<int> pagesToRender(int pageCount, std::optional<std::pair<int, int>> range);
// A range field's text as a page number (blanks, letters: 0).
int pageNumber(std::string_view text);

// The report definition NOTEPAD2: keys and values of its lines ("key=value", ';' comments).
struct ReportDefinition {
    std::string pageSize = "A4";
    bool landscape = false;
    double marginsMm[4] = {20, 20, 20, 20}; // top, right, bottom, left
    bool rightToLeft = true;
    std::string titleField = "tetr_pr", titleFont = "Tahoma,16,B", titleAlign = "center";
    bool titleRule = true;
    std::string textField = "matn_pr", textFont = "Tahoma,12,N", textAlign = "justify";
    std::string footerPageNumber = "center", footerFont = "Tahoma,9,N";
};
// Throws ReaderError (TableCorrupt) when the text is not a report definition of a known format.
ReportDefinition readReportDefinition(std::string_view bytes);
inline constexpr std::string_view kNotesReport = "NOTEPAD2.rpt";

} // namespace tavorin
