#pragma once
// Layout of the print window frmprint (560x440): the printer, its port, paper size and source on the
// right-hand labels, the orientation and page groups, the preview check box, and the three buttons.
// The picture carries every caption; the option buttons and the check box have none of their own.

#include "reader/helpers/layout.h"

namespace tavorin::layout {

inline constexpr Background kFrmprintBackgrounds[] = {
    {"image\\back_printer.jpg", 0, "چاپگر"},
};

inline constexpr Item kFrmprintItems[] = {
    {"printerCaption", Kind::Art, {430, 64, 114, 28}, "چاپگر"},
    {"Mycombo1", Kind::Combo, {140, 64, 280, 28}},
    {"portCaption", Kind::Art, {430, 100, 114, 24}, "درگاه"},
    {"Mylabel3", Kind::Label, {140, 100, 280, 24}},
    {"paperCaption", Kind::Art, {430, 132, 114, 28}, "اندازه كاغذ"},
    {"MYCOMBO2", Kind::Combo, {140, 132, 280, 28}},
    {"sourceCaption", Kind::Art, {430, 168, 114, 28}, "منبع كاغذ"},
    {"Mycombo3", Kind::Combo, {140, 168, 280, 28}},

    {"orientationGroup", Kind::Panel, {300, 208, 244, 96}, "جهت چاپ"},
    {"Myoption1.Option1", Kind::Option, {312, 246, 220, 22}, "عمودي"},
    {"Myoption1.Option2", Kind::Option, {312, 272, 220, 22}, "افقي"},
    {"pagesGroup", Kind::Panel, {16, 208, 276, 96}, "صفحات"},
    {"Myoption2.Option1", Kind::Option, {28, 246, 252, 22}, "همه صفحات"},
    {"Myoption2.Option2", Kind::Option, {176, 272, 104, 22}, "از صفحه"},
    {"Mytext1", Kind::TextBox, {118, 272, 54, 22}},
    {"toCaption", Kind::Art, {90, 272, 24, 22}, "تا"},
    {"Mytext2", Kind::TextBox, {30, 272, 54, 22}},
    {"Check1", Kind::Option, {140, 316, 404, 24}, "پيش نمايش در پنجره برنامه"},

    {"priview2",
     Kind::HotSpot,
     {392, 380, 140, 40},
     "پيش نمايش",
     nullptr,
     "Image1",
     "image\\print_pre.jpg",
     Glyph::Search},
    {"printer", Kind::HotSpot, {214, 380, 140, 40}, "چاپ", nullptr, "Image2", "image\\print_ok.jpg", Glyph::Print},
    {"exit", Kind::HotSpot, {36, 380, 140, 40}, "بستن", nullptr, "Image3", "image\\print_cancel.jpg", Glyph::Close},
};

inline constexpr Window kFrmprintLayout{"frmprint", 560, 440, kFrmprintBackgrounds, kFrmprintItems};

} // namespace tavorin::layout
