#pragma once
// Helpers shared by the library's tests and benchmarks: a private folder, and small catalogues
// (data\LibMain and data\LibList) written by our dBase writer.

#include "reader/library/dbf.h"
#include "reader/platform/test_support.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tavorin::test {

// Widths of the catalogue's fields; tests that look at padding pick their own.
struct CatalogueWidths {
    int code = 8, bookName = 30, writer = 20, publisher = 20, number = 4, chapterName = 30;
};

inline std::vector<dbf::FieldSpec> libMainFields(const CatalogueWidths& w = {}) {
    return {{"CODEBOOK", 'C', w.code},
            {"NAME", 'C', w.bookName},
            {"WRITER", 'C', w.writer},
            {"PUBLISHER", 'C', w.publisher},
            {"LAN", 'N', 1},
            {"IDALL", 'N', w.number},
            {"IDPERSIAN", 'N', w.number},
            {"IDARABIC", 'N', w.number}};
}

inline std::vector<dbf::FieldSpec> libListFields(const CatalogueWidths& w = {}) {
    return {{"CODEBOOK", 'C', w.code}, {"NAME", 'C', w.chapterName}, {"DSC", 'M'}, {"SUBDSC", 'M'}};
}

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

// LibMain rows: CODEBOOK, NAME, WRITER, PUBLISHER, LAN, IDALL, IDPERSIAN, IDARABIC.
// LibList rows: CODEBOOK, NAME, DSC, SUBDSC.
inline void writeCatalogue(const std::filesystem::path& base, const std::vector<Row>& books,
                           const std::vector<Row>& chapters, const CatalogueWidths& widths = {},
                           const CatalogueFiles& files = {}) {
    std::filesystem::create_directories((base / files.main).parent_path());
    std::filesystem::create_directories((base / files.list).parent_path());
    writeTable(base / files.main, libMainFields(widths), books);
    writeTable(base / files.list, libListFields(widths), chapters);
}

} // namespace tavorin::test
