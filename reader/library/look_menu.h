#pragma once
// The menu of the library window's look button: the page's theme, its line spacing and its text width,
// each a group of choices with the current one marked; a choice takes effect at once in every open view
// and is remembered.

class QMenu;
class QWidget;

namespace tavorin {

// A new menu for the current look (deleted when it closes).
QMenu* lookMenu(QWidget* parent);

} // namespace tavorin
