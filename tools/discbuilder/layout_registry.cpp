// Every window whose buttons are painted into its background lists its layout table here: include
// the window's layout header and add the table's address to the list. The disc builder paints each
// table's background variants and hover pictures into the disc.
#include "tools/discbuilder/window_pictures.h"

#include "reader/help/help_layout.h"
#include "reader/library/main_lib_layout.h"

namespace tavorin::disc {
namespace {
// The reader's windows; their pictures go below CAB.
const layout::Window* const readerTables[] = {
    &layout::kMainLibLayout, &layout::kHelpLayout,
    nullptr, // end of the list
};
// The installer's windows (setup, uninstall); their pictures lie at the top of the disc.
const layout::Window* const installerTables[] = {
    nullptr, // end of the list
};
} // namespace

std::span<const layout::Window* const> layoutRegistry() {
    return std::span<const layout::Window* const>(readerTables, std::size(readerTables) - 1);
}

std::span<const layout::Window* const> installerLayoutRegistry() {
    return std::span<const layout::Window* const>(installerTables, std::size(installerTables) - 1);
}

} // namespace tavorin::disc
