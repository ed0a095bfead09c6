#pragma once
// Layout of the folder chooser TForm4 (600 x 420): the path window's artwork dimmed, and a white panel
// with the volume list, the folder list, the open folder, the two disk figures and Confirm and Cancel.

#include "installkit/layout.h"
#include "setup/form3_layout.h"

namespace tavorin::setup::layout {

inline constexpr Picture kForm4Pictures[] = {{"image1", "SetupImages\\form4.gif", 0, &kForm3Layout}};

inline constexpr Item kForm4Items[] = {
    {"Panel", Kind::Panel, {90, 30, 420, 360}, "تعيين مسير نصب"},
    {"DriveComboBox1", Kind::DriveList, {110, 74, 380, 28}},
    {"DirectoryListBox1", Kind::FolderList, {110, 108, 380, 156}},
    {"Label2", Kind::Label, {110, 270, 380, 22}},
    {"Label1", Kind::Label, {300, 296, 190, 22}, "مقدار ظرفيت كل ديسك:"},
    {"disk_kol", Kind::Label, {192, 296, 104, 22}},
    {"Label4", Kind::Label, {156, 296, 32, 22}, "KB"},
    {"Label7", Kind::Label, {300, 320, 190, 22}, ":مقدار فضاي خالي"},
    {"disk_free", Kind::Label, {192, 320, 104, 22}},
    {"Label6", Kind::Label, {156, 320, 32, 22}, "KB"},
    {"ok", Kind::HotSpot, {305, 348, 110, 34}, "تاييد", nullptr, Face::Ok},
    {"cancel", Kind::HotSpot, {185, 348, 110, 34}, "انصراف", nullptr, Face::Cancel},
};

inline constexpr Window kForm4Layout{"TForm4", "تعيين مسير نصب ", 600, 420, kForm4Pictures, kForm4Items};

} // namespace tavorin::setup::layout
