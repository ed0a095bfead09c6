#pragma once
// A small catalogue folder for tests: data\LibMain and data\LibList written by our dBase writer.

#include "reader/library/dbf.h"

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
    std::filesystem::create_directories(base / "data");
    dbf::Writer main(base / "data" / "LibMain.dbf", {{"CODEBOOK", 'C', codeWidth},
                                                     {"NAME", 'C', 30},
                                                     {"WRITER", 'C', 20},
                                                     {"PUBLISHER", 'C', 20},
                                                     {"LAN", 'N', 1},
                                                     {"IDALL", 'N', 4},
                                                     {"IDPERSIAN", 'N', 4},
                                                     {"IDARABIC", 'N', 4}});
    for (const BookRow& b : books)
        main.append({b.code, b.name, b.writer, b.publisher, b.lan, b.idall, b.idpersian, b.idarabic});
    main.finish();
    dbf::Writer list(base / "data" / "LibList.dbf",
                     {{"CODEBOOK", 'C', codeWidth}, {"NAME", 'C', 30}, {"DSC", 'M'}, {"SUBDSC", 'M'}});
    for (const ChapterRow& c : chapters)
        list.append({c.code, c.name, c.dsc, c.subdsc});
    list.finish();
}

} // namespace tavorin::test
