#pragma once
// NodeClick of the browser's two trees: a node opens when the selection moves to it, by the arrow keys
// or the mouse, and again when the user clicks the node already selected (a click that moves the
// selection opens once). While quiet() is true, the program's own changes of the selection open
// nothing.

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

namespace tavorin {

void onNodeClick(QTreeWidget* tree, std::function<void(QTreeWidgetItem*)> open,
                 std::function<bool()> quiet = {});

} // namespace tavorin
