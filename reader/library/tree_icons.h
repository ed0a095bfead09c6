#pragma once
// The look of the library browser's trees: the pictures of its image list, drawn by the program
// itself, and the font of the trees and search boxes.

#include <QIcon>
#include <QString>

#include <string>
#include <vector>

class QTreeView;
class QWidget;

namespace tavorin {

// By key: "openbook", "question", "pen", "pencil"; a null icon for any other key.
QIcon treeIcon(const QString& key);

// The font of the trees and search boxes (slot 1 of the settings, when there is one) given to w.
void applyTreeFont(QWidget* w, const std::vector<std::string>& printer);

// A tree's selection marks the selected node's label only, not the width of the whole row: a short
// title in a wide, sideways-scrolled tree leaves no highlight apart from its text.
void markLabelsOnly(QTreeView* tree);

} // namespace tavorin
