#pragma once
// A small library for the search tests: books and chapters written as the disc holds them, texts
// given in UTF-8 and stored in cp1256.

#include "reader/helpers/cp1256.h"
#include "reader/library/catalogue.h"
#include "reader/library/dbf.h"
#include "reader/library/test_support.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tavorin::test {

struct SearchBook {
    std::string code, name, lan = "1", idall = "0";
};
struct SearchChapter {
    std::string code, name, dsc, subdsc; // UTF-8
    bool deleted = false;
};

inline std::string cp(std::string_view utf8) {
    return cp1256::fromUtf8(utf8);
}

inline void writeSearchLibrary(const std::filesystem::path& base, const std::vector<SearchBook>& books,
                               const std::vector<SearchChapter>& chapters) {
    std::filesystem::create_directories(base / "data");
    dbf::Writer main(base / "data" / "LibMain", {{"CODEBOOK", 'C', 8},
                                                 {"NAME", 'C', 30},
                                                 {"WRITER", 'C', 20},
                                                 {"PUBLISHER", 'C', 20},
                                                 {"LAN", 'N', 1},
                                                 {"IDALL", 'N', 4},
                                                 {"IDPERSIAN", 'N', 4},
                                                 {"IDARABIC", 'N', 4}});
    for (const SearchBook& b : books)
        main.append({b.code, cp(b.name), "", "", b.lan, b.idall, "0", "0"});
    main.finish();
    dbf::Writer list(base / "data" / "LibList",
                     {{"CODEBOOK", 'C', 8}, {"NAME", 'C', 40}, {"DSC", 'M'}, {"SUBDSC", 'M'}});
    for (const SearchChapter& c : chapters)
        list.append({c.code, cp(c.name), cp(c.dsc), cp(c.subdsc)}, c.deleted);
    list.finish();
}

} // namespace tavorin::test
