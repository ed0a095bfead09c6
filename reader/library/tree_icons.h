#pragma once
// The pictures of the library browser's image list, drawn by the program itself.

#include <QIcon>
#include <QString>

namespace tavorin {

// By key: "openbook", "question", "pen", "pencil"; a null icon for any other key.
QIcon treeIcon(const QString& key);

} // namespace tavorin
