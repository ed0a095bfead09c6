#pragma once
// The menu movie main.swf: the menu painted as one picture (title, the lists of all, Persian and
// Arabic books, the menu buttons), with an invisible button over each list entry and each menu button
// that lights it while the pointer is over it and sends the menu's command on release.

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace tavorin::disc {

// Titles by zero-based list position; an empty title leaves its row empty.
struct MenuLists {
    std::vector<QString> all, persian, arabic;
};

struct MenuCommand {
    std::string command, arguments;
};

struct MenuMovie {
    std::vector<uint8_t> swf;
    QImage art;                        // the menu as painted, for a look at it
    std::vector<MenuCommand> commands; // one per button, in the movie's order
    std::vector<QRect> rects;          // where each button lies on the stage
    std::vector<std::string> warnings; // books that found no row
};

inline constexpr int MenuWidth = 1024, MenuHeight = 768;

// scale: pixels a unit of its pictures; the movie at 2 is the same stage and buttons with pictures for
// screens at 200 % (main@2x.swf).
MenuMovie buildMenuMovie(const MenuLists& lists, int scale = 1);

} // namespace tavorin::disc
