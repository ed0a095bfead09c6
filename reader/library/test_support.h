#pragma once
// Helpers shared by the library's tests and benchmarks: small catalogues (data\LibMain and
// data\LibList) written by our dBase writer, from the fields of the catalogue schema.

#include "reader/helpers/cp1256.h"
#include "reader/helpers/dbf.h"
#include "reader/library/catalogue_schema.h"
#include "reader/platform/test_support.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace tavorin::test {

// Widths of the tests' catalogues: narrower than the disc's; tests that look at padding pick their own.
inline constexpr schema::Widths kTestWidths{
    .code = 8, .bookName = 30, .writer = 20, .publisher = 20, .number = 4, .chapterName = 30};
// The search tests' chapter titles run longer.
inline constexpr schema::Widths kSearchTestWidths{
    .code = 8, .bookName = 30, .writer = 20, .publisher = 20, .number = 4, .chapterName = 40};

// One record: a value per field in field order, and whether it is marked deleted.
struct Row {
    std::vector<std::string> values;
    bool deleted = false;
};

inline void writeTable(const std::filesystem::path& file, std::vector<dbf::FieldSpec> fields,
                       const std::vector<Row>& rows) {
    dbf::Writer w(file, std::move(fields));
    for (const Row& r : rows)
        w.append(r.values, r.deleted);
    w.finish();
}

// Names of the two tables below the library folder: real discs differ in letter case.
struct CatalogueFiles {
    std::filesystem::path main = "data/LibMain.dbf", list = "data/LibList.dbf";
};

// A book and a chapter as the tables store them (cp1256 bytes, references for the characters the code
// page lacks; cp() turns UTF-8 into them).
struct BookRow {
    std::string code, name, writer = {}, publisher = {}, lan = "1", idall = "0", idpersian = "0",
                            idarabic = "0";
    bool deleted = false;
};
struct ChapterRow {
    std::string code, name, dsc, subdsc;
    bool deleted = false;
};

inline std::string cp(std::string_view utf8) {
    return cp1256::fromUtf8(utf8, cp1256::Unmapped::Reference);
}

// The catalogue of a test library: data\LibMain and data\LibList below base.
inline void writeCatalogue(const std::filesystem::path& base, const std::vector<BookRow>& books,
                           const std::vector<ChapterRow>& chapters,
                           const schema::Widths& widths = kTestWidths, const CatalogueFiles& files = {}) {
    std::vector<Row> main, list;
    for (const BookRow& b : books)
        main.push_back(
            {{b.code, b.name, b.writer, b.publisher, b.lan, b.idall, b.idpersian, b.idarabic}, b.deleted});
    for (const ChapterRow& c : chapters)
        list.push_back({{c.code, c.name, c.dsc, c.subdsc}, c.deleted});
    std::filesystem::create_directories((base / files.main).parent_path());
    std::filesystem::create_directories((base / files.list).parent_path());
    writeTable(base / files.main, schema::libMainFields(widths), main);
    writeTable(base / files.list, schema::libListFields(widths), list);
}

// Damages the memo pointer of a record of a table written by writeCatalogue: its text block is made to
// point far past the end of the memo file, as a scratched disc or a cut copy leaves it.
inline void damageMemo(const std::filesystem::path& dbfPath, uint32_t recno, std::string_view field = "DSC") {
    long at = 0;
    std::string huge;
    {
        const dbf::Table t = dbf::Table::open(dbfPath);
        const dbf::Field& f = t.fields()[static_cast<size_t>(t.fieldIndex(field))];
        const std::string_view r1 = t.raw(1, 0), r2 = t.raw(2, 0);
        const long recordLength = static_cast<long>(r2.data() - r1.data());
        std::ifstream in(dbfPath, std::ios::binary);
        unsigned char head[12] = {};
        in.read(reinterpret_cast<char*>(head), sizeof head);
        const long headerLength = head[8] | head[9] << 8;
        at = headerLength + static_cast<long>(recno - 1) * recordLength + static_cast<long>(f.offset);
        huge =
            f.length == 4 ? std::string("\xFF\xFF\xFF\x7F", 4) : std::string(f.length - 9, ' ') + "999999999";
    }
    std::fstream out(dbfPath, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(at);
    out.write(huge.data(), static_cast<std::streamsize>(huge.size()));
}

// Makes a record's text (in a FoxPro memo file written by writeCatalogue) claim length bytes, the
// memo file growing (sparse) to hold them: the text read is the old text followed by zeros.
inline void setMemoLength(const std::filesystem::path& base, uint32_t recno, uint64_t length) {
    const std::filesystem::path dbfPath = base / "data" / "LibList.dbf", fpt = base / "data" / "LibList.fpt";
    uint64_t offset = 0;
    {
        const dbf::Table t = dbf::Table::open(dbfPath);
        offset = t.memoSpan(recno, t.fieldIndex("DSC")).offset;
    }
    const unsigned char be[4] = {static_cast<unsigned char>(length >> 24),
                                 static_cast<unsigned char>(length >> 16),
                                 static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)};
    {
        std::fstream out(fpt, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(static_cast<std::streamoff>(offset - 4));
        out.write(reinterpret_cast<const char*>(be), 4);
    }
    if (std::filesystem::file_size(fpt) < offset + length) std::filesystem::resize_file(fpt, offset + length);
}

} // namespace tavorin::test
