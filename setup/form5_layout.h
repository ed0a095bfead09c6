#pragma once
// Layout of the exit confirmation TForm5 (600 x 420): the welcome artwork dimmed, the question whether to
// leave setup, Confirm (Ok) and Cancel (Label1); asked during the copy, the gauge where the path window
// has it.

#include "installkit/layout.h"
#include "setup/form1_layout.h"
#include "setup/form3_layout.h"

namespace tavorin::setup::layout {

inline constexpr Picture kForm5Pictures[] = {{"Image1", "SetupImages\\form5.gif", 0, &kForm1Layout}};

inline constexpr Item kForm5Items[] = {
    {"Panel", Kind::Panel, {120, 130, 360, 170}},
    {"Question",
     Kind::Text,
     {140, 150, 320, 70},
     "آيا مايل به خروج از برنامه نصب هستيد؟",
     nullptr,
     Face::Plain,
     1u,
     20},
    {"Ok", Kind::HotSpot, {305, 242, 110, 36}, "تاييد", nullptr, Face::Ok},
    {"Label1", Kind::HotSpot, {185, 242, 110, 36}, "انصراف", nullptr, Face::Cancel},
    {"Gauge1", Kind::Gauge, kGaugeRect},
};

inline constexpr Window kForm5Layout{"TForm5", " ", 600, 420, kForm5Pictures, kForm5Items};

} // namespace tavorin::setup::layout
