// Every window whose buttons are painted into its background lists its layout table here: include
// the window's layout header and add the table's address to the list. The disc builder paints each
// table's background variants and hover pictures into the disc.
#include "tools/discbuilder/window_pictures.h"

#include "reader/help/help_layout.h"
#include "reader/library/main_lib_layout.h"
#include "reader/notepad/frmprint_layout.h"
#include "reader/notepad/notepad_lib_layout.h"
#include "reader/settings/setting_layout.h"
#include "setup/form1_layout.h"
#include "setup/form3_layout.h"
#include "setup/form4_layout.h"
#include "setup/form5_layout.h"
#include "uninstall/form1_layout.h"

namespace tavorin::disc {
namespace {
// The reader's windows; their pictures go below CAB.
const layout::Window* const readerTables[] = {
    &layout::kMainLibLayout, &layout::kHelpLayout, &layout::kSettingLayout,
    &layout::kNotepadLayout, &layout::kFrmprintLayout,
    nullptr, // end of the list
};
// The installer's windows: setup's pictures lie beside it at the top of the disc, the uninstaller's go
// with it into the installation directory.
const InstallerTable installerTables[] = {
    {&setup::layout::kForm1Layout, ""},        {&setup::layout::kForm3Layout, ""},
    {&setup::layout::kForm4Layout, ""},        {&setup::layout::kForm5Layout, ""},
    {&uninstall::layout::kForm1Layout, "CAB"},
};
} // namespace

std::span<const layout::Window* const> layoutRegistry() {
    return std::span<const layout::Window* const>(readerTables, std::size(readerTables) - 1);
}

std::span<const InstallerTable> installerLayoutRegistry() {
    return installerTables;
}

} // namespace tavorin::disc
