/*
 * Flattens book and chapter structs into rows of bare field values and passes both lists to
 * writeCatalogue together with the width of the code field.
 */
#pragma once
// A small catalogue folder for tests: data\LibMain and data\LibList written by our dBase writer.

#include "reader/library/test_support.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tavorin::test {

struct BookRow {
    std::string code, name, writer, publisher, lan, idall, idpersian, idarabic;
};
struct ChapterRow {
    std::string code, name, dsc, subdsc;
};

inline void writeLibrary(const std::filesystem::path& base, const std::vector<BookRow>& books,
                         const std::vector<ChapterRow>& chapters, int codeWidth = 8) {
    std::vector<Row> main, list;
    // The values carry no field names, so their order must stay the field order of the table.
    for (const BookRow& b : books)
        main.push_back({{b.code, b.name, b.writer, b.publisher, b.lan, b.idall, b.idpersian, b.idarabic}});
    for (const ChapterRow& c : chapters)
        list.push_back({{c.code, c.name, c.dsc, c.subdsc}});
    writeCatalogue(base, main, list, {.code = codeWidth});
}

} // namespace tavorin::test
