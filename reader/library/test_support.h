#pragma once
// Helpers shared by the library's tests and benchmarks: small catalogues (data\LibMain and
// data\LibList) written by our dBase writer, from the fields of the catalogue schema.

#include "reader/helpers/cp1256.h"
#include "reader/library/catalogue_schema.h"
#include "reader/helpers/dbf.h"
#include "reader/platform/test_support.h"

#include <filesystem>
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

// A book and a chapter as the tables store them (cp1256 bytes; cp() turns UTF-8 into them).
struct BookRow {
    std::string code, name, writer, publisher, lan = "1", idall = "0", idpersian = "0", idarabic = "0";
    bool deleted = false;
};
struct ChapterRow {
    std::string code, name, dsc, subdsc;
    bool deleted = false;
};

inline std::string cp(std::string_view utf8) {
    return cp1256::fromUtf8(utf8);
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

} // namespace tavorin::test
