#pragma once
// The fields of the two catalogue tables, in their order, as a library disc stores them: the book
// table LibMain and the chapter table LibList. The reader finds fields by these names (letter case
// aside); the disc builder, the tests and the benchmarks write tables from the same lists.

#include "reader/helpers/dbf.h"

#include <string_view>
#include <vector>

namespace tavorin::schema {

inline constexpr std::string_view kCodebook = "CODEBOOK";
inline constexpr std::string_view kName = "NAME";
inline constexpr std::string_view kWriter = "WRITER";
inline constexpr std::string_view kPublisher = "PUBLISHER";
inline constexpr std::string_view kLan = "LAN";
inline constexpr std::string_view kIdall = "IDALL";
inline constexpr std::string_view kIdpersian = "IDPERSIAN";
inline constexpr std::string_view kIdarabic = "IDARABIC";
inline constexpr std::string_view kDsc = "DSC";
inline constexpr std::string_view kSubdsc = "SUBDSC";

// Widths of the character and number fields; the memos have none.
struct Widths {
    int code = 10, bookName = 100, writer = 60, publisher = 60, number = 4, chapterName = 150;
};
// What the library disc is written with.
inline constexpr Widths kDiscWidths{};

// LibMain: codebook C, name C, writer C, publisher C, lan N(1), idall N, idpersian N, idarabic N.
inline std::vector<dbf::FieldSpec> libMainFields(const Widths& w = kDiscWidths) {
    return {{std::string(kCodebook), 'C', w.code},
            {std::string(kName), 'C', w.bookName},
            {std::string(kWriter), 'C', w.writer},
            {std::string(kPublisher), 'C', w.publisher},
            {std::string(kLan), 'N', 1},
            {std::string(kIdall), 'N', w.number},
            {std::string(kIdpersian), 'N', w.number},
            {std::string(kIdarabic), 'N', w.number}};
}

// LibList: codebook C, name C, dsc M, subdsc M.
inline std::vector<dbf::FieldSpec> libListFields(const Widths& w = kDiscWidths) {
    return {{std::string(kCodebook), 'C', w.code},
            {std::string(kName), 'C', w.chapterName},
            {std::string(kDsc), 'M'},
            {std::string(kSubdsc), 'M'}};
}

} // namespace tavorin::schema
