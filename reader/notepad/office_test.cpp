// The notes' spreadsheet and document files through the real LibreOffice, read back headless.

#include "reader/helpers/cp1256.h"
#include "reader/notepad/notepad_lib_core.h"
#include "reader/notepad/office.h"
#include "reader/platform/error.h"
#include "reader/platform/test_support.h"

#include <gtest/gtest.h>

using namespace tavorin;
namespace fs = std::filesystem;

namespace tavorin::test {
namespace {

// Each entry tries one hazard: Persian text, quotes and separators within a line, an empty line in
// the middle, and three values a spreadsheet likes to convert: 1/2 to a date, =1+1 to a formula,
// 0012 to a number without its zeros.
const std::vector<std::string> kLines = {cp1256::fromUtf8("بسم الله الرحمن الرحيم"),
                                         cp1256::fromUtf8("سطر دوم، با \"نقل قول\"; و ويرگول, اينجا"),
                                         "", "1/2", "=1+1", "0012"};

TEST(Office, SpreadsheetHoldsTheLinesInColumnA) {
    const auto soffice = findOfficeSuite();
    ASSERT_TRUE(soffice) << "LibreOffice (soffice) is installed by scripts/install-deps";
    ScratchDir dir;
    const fs::path xls = dir.path() / "NOTES.XLS";
    writeSpreadsheet({*soffice}, kLines, xls);
    EXPECT_EQ(readBytes(xls).substr(0, 4), "\xD0\xCF\x11\xE0"); // a compound document, as Excel 97 writes
    // read back as one text column: each row one line
    const std::string csv =
        convertWithOffice({*soffice}, xls, {}, "csv:Text - txt - csv (StarCalc):9,34,76");
    std::vector<std::string> rows = notesLines(cp1256::fromUtf8(csv));
    for (std::string& r : rows) // a field with a quote or a separator comes back quoted
        if (r.size() >= 2 && r.front() == '"' && r.back() == '"') {
            // The outer quotes go first, then each doubled quote shrinks to one. The search
            // resumes at i + 1, past the quote just kept, so four quotes in a row become two and
            // not one.
            r = r.substr(1, r.size() - 2);
            for (size_t i = r.find("\"\""); i != std::string::npos; i = r.find("\"\"", i + 1))
                r.erase(i, 1);
        }
    EXPECT_EQ(rows, kLines);
}

TEST(Office, DocumentWrittenAndReadBack) {
    const auto soffice = findOfficeSuite();
    ASSERT_TRUE(soffice);
    ScratchDir dir;
    const fs::path doc = dir.path() / "NOTES.DOC";
    std::string text;
    for (const std::string& l : kLines)
        text += l + "\r\n";
    writeDocument({*soffice}, text, doc);
    EXPECT_EQ(readBytes(doc).substr(0, 4), "\xD0\xCF\x11\xE0");
    EXPECT_EQ(notesLines(readDocumentText({*soffice}, doc)), kLines);
}

// Needs no installed suite: two shell scripts take the place of soffice, one ending at once with
// code 3, the other sleeping far beyond the limit.
TEST(Office, AFailingConversionThrowsAndLeavesTheTargetAlone) {
    ScratchDir dir;
    const fs::path xls = dir.write("NOTES.XLS", "old");
    const fs::path fake = dir.write("soffice", "#!/bin/sh\nexit 3\n");
    fs::permissions(fake, fs::perms::owner_all);
    // The script writes no output file, so convertWithOffice throws before replaceTarget is
    // reached and the old bytes stay.
    EXPECT_THROW(writeSpreadsheet({fake}, kLines, xls), ReaderError);
    EXPECT_EQ(readBytes(xls), "old");
    const fs::path slow = dir.write("slow", "#!/bin/sh\nsleep 30\n");
    fs::permissions(slow, fs::perms::owner_all);
    int waited = 0;
    EXPECT_THROW(writeDocument({slow, std::chrono::milliseconds(300), [&] { ++waited; }}, "x", xls), ReaderError);
    // Within the 300 ms limit the callback must have run at least six times, about once every 50
    // ms or faster.
    EXPECT_GT(waited, 5); // the caller kept its windows painting meanwhile
    EXPECT_EQ(readBytes(xls), "old");
}

} // namespace
} // namespace tavorin::test
