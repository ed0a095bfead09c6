#pragma once
// Layout tables of the reader's windows. A window whose buttons are painted into its background picture
// keeps one table beside its code: the window places its controls from it, and the disc builder paints
// the background pictures and hover pictures from the very same table, so a hot spot always lies over
// its painted button. Texts are UTF-8; picture paths are reader paths ("image\\back_lib.jpg").

#include <span>

namespace tavorin::layout {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

enum class Kind {
    HotSpot,  // caption-less transparent label with the hand pointer over a painted button
    Label,    // a text label the window shows (caption may change at run time)
    TextBox,  // single-line text box
    Tree,     // tree control
    Combo,    // drop-down list
    Progress, // progress bar
    View,     // embedded HTML view
    Option,   // one button of an option group
    Panel,    // an area the painter draws as a framed panel (page frames, tool strips)
    Art,      // painted only: a caption or ornament on the background, no control
};

// What a painted button shows, besides its caption.
enum class Glyph {
    None,
    Close,
    Minimize,
    Search,
    ZoomIn,
    ZoomOut,
    ZoomNormal,
    Enlarge,
    Print,
    Note,
    ToNote,
    Library,
    TextSearch,
    Ok,
    Cancel,
    Font,
    Colour,
    Back,
    Next,
    Theme,
    Bookmark
};

struct Item {
    const char* name = ""; // control name as the window's code uses it
    Kind kind = Kind::HotSpot;
    Rect rect;
    const char* caption = nullptr; // painted caption (hot spots, art) or initial caption (labels)
    const char* toolTip = nullptr;
    const char* hoverName = nullptr;    // hover picture control, e.g. "save1"
    const char* hoverPicture = nullptr; // its file, e.g. "image\\gotonote-over.jpg"; same rect as the item
    Glyph glyph = Glyph::None;
    unsigned pages = ~0u; // bit i set: the item belongs to background variant i
};

struct Background {
    const char* picture;         // e.g. "image\\back_lib.jpg"
    unsigned page;               // bit index used in Item::pages
    const char* title = nullptr; // optional heading painted on this variant
};

struct Window {
    const char* name; // e.g. "main_lib"
    int width = 0, height = 0;
    std::span<const Background> backgrounds;
    std::span<const Item> items;
};

// The close and minimise buttons in the top corner that the reader's framed windows share.
inline constexpr Item kExitFullItem{"ExitFull", Kind::HotSpot, {12, 12, 36, 36},     nullptr,
                                    nullptr,    "ExitFull1",   "image\\exitbtn.jpg", Glyph::Close};
inline constexpr Item kMinimizeItem{"minimize", Kind::HotSpot, {54, 12, 36, 36},     nullptr,
                                    nullptr,    "minimize1",   "image\\minibtn.jpg", Glyph::Minimize};

inline const Item* find(const Window& w, const char* name) {
    for (const Item& i : w.items) {
        const char *a = i.name, *b = name;
        while (*a && *a == *b)
            ++a, ++b;
        if (*a == *b) return &i;
    }
    return nullptr;
}

} // namespace tavorin::layout
