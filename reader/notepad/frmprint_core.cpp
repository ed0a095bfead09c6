/*
 * Keeps the tables, the page arithmetic and the report definition of the print window free of any
 * widget. The table functions work on plain rows and return indexes, with -1 for no match, that
 * the window hands on to its combo boxes. The printer in force is one string for the whole
 * process, which PrinterForRun swaps for the length of a scope. TempRec ties a file on disk to an
 * object's lifetime in the same way.
 */
#include "reader/notepad/frmprint_core.h"

#include "reader/helpers/dbf.h"
#include "reader/helpers/lines.h"
#include "reader/helpers/text.h"
#include "reader/platform/error.h"

#include <algorithm>

namespace tavorin {

namespace fs = std::filesystem;

namespace {

// Changes only the letters a to z. Bytes of other UTF-8 characters stay as they are, so names that
// differ in the case of such letters do not match.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

// The string is made at the first call and starts empty, which stands for no printer named yet.
std::string& inForce() {
    static std::string name;
    return name;
}

} // namespace

// Rows with equal names keep the order in which they came, so the result is the same for the same
// input.
std::vector<PrinterRow> sortPrinters(std::vector<PrinterRow> rows) {
    // char_traits<char> compares as unsigned bytes: character-code order.
    std::stable_sort(rows.begin(), rows.end(), [](const PrinterRow& a, const PrinterRow& b) { return a.name < b.name; });
    return rows;
}

int defaultPrinterIndex(const std::vector<PrinterRow>& rows, std::string_view defaultName) {
    // Without this exit an empty default would match a row whose name is empty.
    if (defaultName.empty()) return -1;
    const std::string wanted = upper(defaultName);
    for (size_t i = 0; i < rows.size(); ++i)
        if (upper(rows[i].name) == wanted) return int(i);
    return -1;
}

int preselect(const std::vector<PaperRow>& rows, int current) {
    int found = -1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].number == current) found = int(i);
    return found;
}

int paperFourIndex(const std::vector<PaperRow>& papers) {
    for (size_t i = 0; i < papers.size(); ++i)
        if (papers[i].number == 4) return int(i);
    return -1;
}

// next only moves forward, so no number is handed out twice. For {9, 0, 256, 1, 257, 0} the first
// gap skips 257, which is a real id, and gets 258; the later ones get 259 and 260. Other ids pass
// unchanged.
std::vector<int> paperNumbers(const std::vector<int>& ids) {
    std::vector<int> out;
    int next = 257;
    for (int id : ids) {
        if (id == 0 || id == 256) {
            while (std::find(ids.begin(), ids.end(), next) != ids.end())
                ++next;
            out.push_back(next++);
        } else {
            out.push_back(id);
        }
    }
    return out;
}

const std::string& printerInForce() {
    return inForce();
}

void setPrinterInForce(std::string name) {
    inForce() = std::move(name);
}

// The earlier name is copied before the body overwrites it. Nested runs unwind correctly as long
// as they end in reverse order, which local objects do.
PrinterForRun::PrinterForRun(const std::string& printer) : earlier_(inForce()) {
    inForce() = printer;
}

PrinterForRun::~PrinterForRun() {
    inForce() = earlier_;
}

TempRec::TempRec(const fs::path& folder) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link to a missing target also counts as taken.
    // If the status cannot be read the loop ends, and the creation below reports the error.
    do // a name nobody holds; the exclusive creation below refuses one taken meanwhile
        file_ = folder / ("temp_rec" + R_RAND(8) + ".dbf");
    while (fs::exists(fs::symlink_status(file_, ec)));
    // The destructor does not run when a constructor throws, so a half-written file must be
    // removed here. The flag is set only once the exclusive creation has succeeded; before that, a
    // file of this name belongs to someone else and must stay.
    bool created = false;
    try {
        dbf::Writer w(file_, {{"REC", 'N', 10}}, dbf::Format::FoxPro2, 0x7E, dbf::Create::Exclusive);
        created = true;
        w.append({""});
        w.finish();
    } catch (...) {
        if (created) fs::remove(file_, ec);
        throw;
    }
}

TempRec::~TempRec() {
    std::error_code ec;
    // The error_code form keeps a failed deletion from throwing out of a destructor that may be
    // running during another exception.
    fs::remove(file_, ec);
}

unsigned TempRec::records() const {
    return dbf::Table::open(file_).recordCount();
}

// Bounds outside the document are pulled in, and an empty span gives no pages: for 3 pages, {4,
// 9999} becomes 4 to 3 and the loop never starts.
std::vector<int> pagesToRender(int pageCount, std::optional<std::pair<int, int>> range) {
    int from = 1, to = pageCount;
    if (range) {
        from = std::max(1, range->first);
        to = std::min(pageCount, range->second);
    }
    std::vector<int> pages;
    for (int p = from; p <= to; ++p)
        pages.push_back(p);
    return pages;
}

int pageNumber(std::string_view text) {
    const double v = val(text);
    // The limits are tested before the cast, because converting a double too large for int is
    // undefined. 12.7 becomes 12; 2e10 becomes 0.
    return v >= 1 && v <= 1e9 ? int(v) : 0;
}

// Fields start from the defaults of the struct and change only for keys that occur. A repeated key
// takes its last value, and unknown keys are passed over. Any direction but "ltr" reads right to
// left.
ReportDefinition readReportDefinition(std::string_view bytes) {
    ReportDefinition d;
    bool known = false;
    for (const std::string& line : splitLines(bytes, 4096, LongLines::cut)) {
        if (line.empty() || line[0] == ';') continue;
        // The line is split at its first '=', so a value may contain further ones.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key(alltrim(std::string_view(line).substr(0, eq)));
        const std::string value(alltrim(std::string_view(line).substr(eq + 1)));
        // A later format line with another value makes the definition unknown again.
        if (key == "format") known = value == "tavorin-report 1";
        else if (key == "page.size") d.pageSize = value;
        else if (key == "page.orientation") d.landscape = value == "landscape";
        else if (key == "page.margins.mm") {
            std::string_view rest = value;
            // From "10,12" the first two margins become 10 and 12, and the loop stops at the
            // missing comma, leaving the other two at 20. Negative values count as 0.
            for (double& m : d.marginsMm) {
                m = std::max(0.0, val(rest));
                const size_t comma = rest.find(',');
                if (comma == std::string_view::npos) break;
                rest.remove_prefix(comma + 1);
            }
        } else if (key == "direction") d.rightToLeft = value != "ltr";
        else if (key == "title.field") d.titleField = value;
        else if (key == "title.font") d.titleFont = value;
        else if (key == "title.align") d.titleAlign = value;
        else if (key == "title.rule") d.titleRule = value == "1";
        else if (key == "text.field") d.textField = value;
        else if (key == "text.font") d.textFont = value;
        else if (key == "text.align") d.textAlign = value;
        else if (key == "footer.pagenumber") d.footerPageNumber = value;
        else if (key == "footer.font") d.footerFont = value;
    }
    if (!known) throw ReaderError(errc::TableCorrupt, "not a report definition of a known format");
    return d;
}

} // namespace tavorin
