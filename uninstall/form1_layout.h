#pragma once
// Layout of the uninstaller's window TForm1 (520 x 340): the library's title artwork, the program box
// marked with a red cross, the question whether to remove the program, Confirm (ok) and Cancel.
// Its picture is installed with the program: it lies in CAB on the disc.

#include "installkit/layout.h"

namespace tavorin::uninstall::layout {

using namespace installkit::layout;

inline constexpr Picture kForm1Pictures[] = {{"Image1", "UninstallImages\\form1.gif", 0}};

inline constexpr Item kForm1Items[] = {
    {"Title", Kind::Title, {40, 24, 440, 70}, "کتابخانه ورتاسين"},
    {"Box", Kind::ProgramBox, {54, 112, 112, 112}},
    {"Question",
     Kind::Text,
     {186, 118, 294, 100},
     "آيا مايليد اين برنامه از سيستم شما حذف شود؟",
     nullptr,
     Face::Plain,
     1u,
     21},
    {"ok", Kind::HotSpot, {280, 262, 120, 40}, "تاييد", nullptr, Face::Ok},
    {"cancel", Kind::HotSpot, {140, 262, 120, 40}, "انصراف", nullptr, Face::Cancel},
};

inline constexpr Window kForm1Layout{"TForm1", "حذف برنامه", 520, 340, kForm1Pictures, kForm1Items};

} // namespace tavorin::uninstall::layout
