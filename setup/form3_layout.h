#pragma once
// Layout of the path window TForm3 (600 x 420): the install path and the program group in their white
// boxes, the change-path button, Next and Previous; while installing, the waiting text, the gauge and the
// file being copied; at the end one of the end pictures with its Exit button: on Windows the one with the
// regional settings of its generation, elsewhere the one that says where the launchers are.

#include "installkit/layout.h"

namespace tavorin::setup::layout {

using namespace installkit::layout;

inline constexpr unsigned kForm3Main = 1u << 0;
inline constexpr unsigned kForm3Ends = (1u << 1) | (1u << 2) | (1u << 3);
// The gauge lies in the same place on the exit confirmation, which keeps it in sight during the copy.
inline constexpr Rect kGaugeRect{40, 314, 520, 22};

inline constexpr Picture kForm3Pictures[] = {
    {"Image1", "SetupImages\\form3.gif", 0},
    {"ImageToz", "SetupImages\\toz.gif", 1},
    {"ImageToz2", "SetupImages\\toz2.gif", 2},
    {"ImageTozLinux", "SetupImages\\tozlinux.gif", 3}, // the end without the Windows instructions
};

inline constexpr Item kForm3Items[] = {
    {"Title",
     Kind::Title,
     {60, 36, 480, 56},
     "کتابخانه ورتاسين",
     nullptr,
     Face::Plain,
     kForm3Main | kForm3Ends},
    {"Heading",
     Kind::Text,
     {60, 100, 480, 32},
     "لطفا مسير نصب برنامه را تعيين کنيد",
     nullptr,
     Face::Plain,
     kForm3Main,
     19},
    {"PathBox", Kind::Field, {40, 146, 400, 32}, "مسير نصب"},
    {"path", Kind::Label, {46, 148, 388, 28}},
    {"change", Kind::HotSpot, {40, 188, 150, 36}, "تغيير مسير", "تغيير مسير نصب", Face::Change},
    {"GroupBox", Kind::Field, {40, 240, 400, 32}, "گروه برنامه"},
    {"Group", Kind::Label, {46, 242, 388, 28}},
    {"wait", Kind::Label, {40, 286, 520, 24}, "سيستم در حال انتقال اطلاعات لطفا براي لحظاتي صبر کنيد"},
    {"Gauge1", Kind::Gauge, kGaugeRect},
    {"FileNameLabel", Kind::Label, {40, 338, 520, 20}},
    {"Next", Kind::HotSpot, {40, 364, 150, 40}, "مرحله بعد", "شروع نصب", Face::Next},
    {"cancel", Kind::HotSpot, {410, 364, 150, 40}, "مرحله قبل", nullptr, Face::Back},
    {"Done", Kind::Text, {60, 100, 480, 36}, "برنامه با موفقيت نصب شد", nullptr, Face::Plain, kForm3Ends, 24},
    {"Regional",
     Kind::Text,
     {50, 146, 500, 190},
     "براي نمايش درست متن‌هاي فارسي در ويندوز: در Control Panel بخش Region را باز "
     "کنيد؛ "
     "در "
     "زبانه "
     "Formats "
     "گزينه Persian را برگزينيد و در زبانه Administrative، براي Language for non-Unicode programs گزينه "
     "Arabic را انتخاب کنيد.",
     nullptr,
     Face::Plain,
     1u << 1,
     17},
    {"Regional2",
     Kind::Text,
     {50, 146, 500, 190},
     "براي نمايش درست متن‌هاي فارسي در ويندوز: در Control Panel بخش Regional and "
     "Language "
     "Options "
     "را "
     "باز "
     "کنيد؛ در زبانه Regional Options گزينه Persian را برگزينيد و در زبانه Advanced گزينه Arabic را "
     "انتخاب کنيد.",
     nullptr,
     Face::Plain,
     1u << 2,
     17},
    {"Launchers",
     Kind::Text,
     {50, 146, 500, 190},
     "کتابخانه در فهرست برنامه‌ها (گروه Barzand) و روي ميز کار جاي گرفت؛ آن را از همان‌جا باز "
     "کنيد.",
     nullptr,
     Face::Plain,
     1u << 3,
     19},
    {"OkExit", Kind::HotSpot, {225, 356, 150, 44}, "خروج", nullptr, Face::Exit, kForm3Ends},
};

inline constexpr Window kForm3Layout{"TForm3", "مسير نصب برنامه", 600, 420, kForm3Pictures, kForm3Items};

} // namespace tavorin::setup::layout
