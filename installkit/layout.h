#pragma once
// Layout tables of the installer's windows (setup and uninstall). Each window keeps one table beside its
// code: the window places its controls from it, and the disc builder paints the window's pictures from
// the very same table, so a hot spot always lies over its painted button. The reader has its own tables;
// the programs share no code with it. Texts are UTF-8; picture files are named relative to the
// program's own folder ("SetupImages\\form1.gif").

#include <span>

namespace tavorin::installkit::layout {

// Silver: the windows' background colour and their see-through colour. The pictures leave it wherever
// the desktop is to show through.
inline constexpr unsigned kColourKey = 0xC0C0C0;

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

enum class Kind {
    HotSpot,    // caption-less transparent label with the hand cursor over a painted button
    Label,      // a text the window shows (its text may change at run time)
    Field,      // painted only: a white box, captioned at its right, that a label lies over
    Gauge,      // the progress gauge
    DriveList,  // the list of volumes
    FolderList, // the folders of the volume
    Title,      // painted only: the library's title artwork (caption: the title)
    Text,       // painted only: a paragraph, right to left, centred
    Panel,      // painted only: a white panel on the dimmed artwork
    ProgramBox, // painted only: the program's box marked with a red cross
};

// What a painted button shows beside its caption.
enum class Face { Plain, Next, Back, Ok, Cancel, Change, Exit };

struct Item {
    const char* name = ""; // control name as the window's code uses it
    Kind kind = Kind::HotSpot;
    Rect rect;
    const char* caption = nullptr; // painted caption, or a label's first text
    const char* hint = nullptr;    // shown when the mouse rests on the hot spot
    Face face = Face::Plain;
    unsigned pictures = 1u; // bit i set: painted on (or placed over) picture i of the window
    int textSize = 0;       // painted texts: the letters' height in pixels (0: from the rect)
};

struct Window;

struct Picture {
    const char* name;               // control name ("Image1", "ImageToz")
    const char* file;               // its file beside the program
    unsigned index;                 // bit index used in Item::pictures
    const Window* dimmed = nullptr; // painted over that window's first picture, dimmed
};

struct Window {
    const char* name;    // "TForm3"
    const char* caption; // the window's caption (taskbar, window lists)
    int width = 0, height = 0;
    std::span<const Picture> pictures;
    std::span<const Item> items;
};

inline bool sameName(const char* a, const char* b) {
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

inline const Item* find(const Window& w, const char* name) {
    for (const Item& i : w.items)
        if (sameName(i.name, name)) return &i;
    return nullptr;
}

inline const Picture* findPicture(const Window& w, const char* name) {
    for (const Picture& p : w.pictures)
        if (sameName(p.name, name)) return &p;
    return nullptr;
}

} // namespace tavorin::installkit::layout
