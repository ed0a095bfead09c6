#pragma once
// Layout of the welcome window TForm1 (600 x 420): the library's title artwork with its edition tag,
// the notice that the program is free to publish, and the Next-step button.

#include "installkit/layout.h"

namespace tavorin::setup::layout {

using namespace installkit::layout;

inline constexpr Picture kForm1Pictures[] = {{"Image1", "SetupImages\\form1.gif", 0}};

inline constexpr Item kForm1Items[] = {
    {"Title", Kind::Title, {60, 44, 480, 96}, "کتابخانه ورتاسين"},
    {"Edition", Kind::Text, {235, 150, 130, 28}, "ويرايش نخست", nullptr, Face::Plain, 1u, 15},
    {"Notice",
     Kind::Text,
     {70, 200, 460, 96},
     "استفاده از اين برنامه رايگان است و انتشار تمام يا بخشي از آن آزاد است",
     nullptr,
     Face::Plain,
     1u,
     19},
    {"Next", Kind::HotSpot, {40, 350, 150, 44}, "مرحله بعد", nullptr, Face::Next},
};

inline constexpr Window kForm1Layout{"TForm1", "نصب برنامه ", 600, 420, kForm1Pictures, kForm1Items};

} // namespace tavorin::setup::layout
