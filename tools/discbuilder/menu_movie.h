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

MenuMovie buildMenuMovie(const MenuLists& lists);

} // namespace tavorin::disc
