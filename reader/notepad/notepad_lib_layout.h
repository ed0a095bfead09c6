#pragma once
// Layout of the notepad notepad_lib (720x560): the edit box filling the window, the four note tools
// in a row below it, and the window controls and the source line's check box at the top.

#include "reader/helpers/layout.h"

namespace tavorin::layout {

inline constexpr Background kNotepadBackgrounds[] = {
    {"image\\back_notepad.jpg", 0, "يادداشت"},
};

inline constexpr Item kNotepadItems[] = {
    kExitFullItem,
    kMinimizeItem,
    {"Edit1", Kind::TextBox, {16, 64, 688, 420}},
    // in the free right end of the title band: whether passages copied into the notes take the line
    // naming their book and chapter
    {"sourceline",
     Kind::Option,
     {452, 14, 252, 28},
     "نام كتاب و فصل پس از هر متن",
     "متني كه به يادداشت منتقل مي شود، با نام كتاب و فصل آن همراه باشد"},
    {"open",
     Kind::HotSpot,
     {560, 500, 144, 40},
     "خواندن فايل",
     "خواندن اطلاعات جديد",
     "open01",
     "image\\notepage--copy.png",
     Glyph::Library},
    {"save",
     Kind::HotSpot,
     {400, 500, 144, 40},
     "ذخيره",
     "ذخيره يادداشت",
     "save01",
     "image\\notepage--save.png",
     Glyph::ToNote},
    {"clear",
     Kind::HotSpot,
     {240, 500, 144, 40},
     "خالي كردن",
     "خالي كردن يادداشت",
     "clear01",
     "image\\notepage--delete.png",
     Glyph::Cancel},
    {"printer",
     Kind::HotSpot,
     {80, 500, 144, 40},
     "چاپ",
     "چاپ يادداشت",
     "printer01",
     "image\\notepage--print.png",
     Glyph::Print},
};

inline constexpr Window kNotepadLayout{"notepad_lib", 720, 560, kNotepadBackgrounds, kNotepadItems};

} // namespace tavorin::layout
