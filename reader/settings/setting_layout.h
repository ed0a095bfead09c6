#pragma once
// Layout of the settings window setting (560x484): three framed groups, the text font and colour,
// the footnote font and colour and the tree font, each with its buttons on the right, its sample in
// the middle and its colour swatch on the left; OK and exit below.

#include "reader/helpers/layout.h"

namespace tavorin::layout {

inline constexpr Background kSettingBackgrounds[] = {
    {"image\\back_setting.jpg", 0, "تنظيم قلم و رنگ"},
};

inline constexpr Item kSettingItems[] = {
    {"textgroup", Kind::Panel, {16, 56, 528, 132}, "متن كتاب"},
    {"notegroup", Kind::Panel, {16, 196, 528, 132}, "پاورقي"},
    {"treegroup", Kind::Panel, {16, 336, 528, 88}, "فهرست ها"},

    {"textfont",
     Kind::HotSpot,
     {394, 100, 136, 34},
     "قلم متن",
     "انتخاب قلم متن",
     "textfont1",
     "image\\setting-font-size.jpg",
     Glyph::Font},
    {"textcolor",
     Kind::HotSpot,
     {394, 144, 136, 34},
     "رنگ قلم متن",
     "انتخاب رنگ قلم متن",
     "textcolor1",
     "image\\setting-font-color.jpg",
     Glyph::Colour},
    {"pavarfont",
     Kind::HotSpot,
     {394, 240, 136, 34},
     "قلم پاورقي",
     "انتخاب قلم پاورقي",
     "pavarfont1",
     "image\\setting--feuilletonfont-size.jpg",
     Glyph::Font},
    {"pavarcolor",
     Kind::HotSpot,
     {394, 284, 136, 34},
     "رنگ قلم پاورقي",
     "انتخاب رنگ قلم پاورقي",
     "pavarcolor1",
     "image\\setting--feuilletonfont-color.jpg",
     Glyph::Colour},
    {"treeviewfont",
     Kind::HotSpot,
     {394, 380, 136, 34},
     "قلم فهرست",
     "انتخاب قلم فهرست ها",
     "treeviewfont1",
     "image\\setting-list-size.jpg",
     Glyph::Font},

    {"font2", Kind::Label, {130, 100, 254, 78}, "قلم متن "},
    {"font3", Kind::Label, {130, 240, 254, 78}, "قلم پاورقي "},
    {"font1", Kind::Label, {130, 380, 254, 36}, "قلم فهرست"},
    {"textcolortest", Kind::Label, {30, 112, 90, 54}},
    {"pavarcolortest", Kind::Label, {30, 252, 90, 54}},

    {"ok", Kind::HotSpot, {296, 436, 120, 36}, "تائيد", nullptr, "Image1", "image\\setting_ok.jpg", Glyph::Ok},
    {"exit",
     Kind::HotSpot,
     {144, 436, 120, 36},
     "انصراف",
     nullptr,
     "Image3",
     "image\\setting_cancel.jpg",
     Glyph::Cancel},
};

inline constexpr Window kSettingLayout{"setting", 560, 484, kSettingBackgrounds, kSettingItems};

} // namespace tavorin::layout
