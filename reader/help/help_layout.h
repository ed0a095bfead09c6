#pragma once
// Layout of the help window help_main (720x560): the page in the middle, the window controls at the
// top. The second background shows no return button: it is the picture of a help window opened from
// the menu, where ExitToMain stays disabled.

#include "reader/helpers/layout.h"

namespace tavorin::layout {

inline constexpr Background kHelpBackgrounds[] = {
    {"image\\back_help.jpg", 0, "راهنماي برنامه"},
    {"image/back_help2.jpg", 1, "راهنماي برنامه"},
};

inline constexpr Item kHelpItems[] = {
    kExitFullItem,
    kMinimizeItem,
    {"ExitToMain",
     Kind::HotSpot,
     {12, 512, 120, 36},
     "بازگشت",
     nullptr,
     nullptr,
     nullptr,
     Glyph::Back,
     1u << 0},
    {"WebBrowser", Kind::View, {12, 60, 696, 444}},
};

inline constexpr Window kHelpLayout{"help_main", 720, 560, kHelpBackgrounds, kHelpItems};

} // namespace tavorin::layout
