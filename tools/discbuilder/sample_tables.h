#pragma once
// Field layout of the catalogue tables the disc builder writes.

#include "reader/library/dbf.h"

#include <vector>

namespace tavorin::disc {

// LibMain: codebook C(10), name C(100), writer C(60), publisher C(60), lan N(1), idall N(4),
// idpersian N(4), idarabic N(4).
std::vector<dbf::FieldSpec> libMainFields();
// LibList: codebook C(10), name C(150), dsc M, subdsc M.
std::vector<dbf::FieldSpec> libListFields();

inline constexpr int kCodeWidth = 10;
inline constexpr int kBookNameWidth = 100;
inline constexpr int kWriterWidth = 60;
inline constexpr int kPublisherWidth = 60;
inline constexpr int kChapterNameWidth = 150;

} // namespace tavorin::disc
