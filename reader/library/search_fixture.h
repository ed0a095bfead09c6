#pragma once
// A small library for the search tests: books and chapters written as the disc holds them, texts
// given in UTF-8 and stored in cp1256.

#include "reader/helpers/cp1256.h"
#include "reader/library/catalogue.h"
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
    std::vector<Row> main, list;
    for (const SearchBook& b : books)
        main.push_back({{b.code, cp(b.name), "", "", b.lan, b.idall, "0", "0"}});
    for (const SearchChapter& c : chapters)
        list.push_back({{c.code, cp(c.name), cp(c.dsc), cp(c.subdsc)}, c.deleted});
    writeCatalogue(base, main, list, {.chapterName = 40});
}

} // namespace tavorin::test
