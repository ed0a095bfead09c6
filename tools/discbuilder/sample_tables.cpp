/*
 * Builds two catalogue table layouts anew on each call; the character widths come from the
 * header's constants, while the memo columns DSC and SUBDSC state no width.
 */
#include "tools/discbuilder/sample_tables.h"

namespace tavorin::disc {

std::vector<dbf::FieldSpec> libMainFields() {
    return {{"CODEBOOK", 'C', kCodeWidth},
            {"NAME", 'C', kBookNameWidth},
            {"WRITER", 'C', kWriterWidth},
            {"PUBLISHER", 'C', kPublisherWidth},
            {"LAN", 'N', 1},
            {"IDALL", 'N', 4},
            {"IDPERSIAN", 'N', 4},
            {"IDARABIC", 'N', 4}};
}

std::vector<dbf::FieldSpec> libListFields() {
    return {{"CODEBOOK", 'C', kCodeWidth}, {"NAME", 'C', kChapterNameWidth}, {"DSC", 'M'}, {"SUBDSC", 'M'}};
}

} // namespace tavorin::disc
