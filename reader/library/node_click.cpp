#include "reader/library/node_click.h"

#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace tavorin {

void onNodeClick(QTreeWidget* tree, std::function<void(QTreeWidgetItem*)> open, std::function<bool()> quiet) {
    // A mouse press changes the current item and then reports the press: the node opened by the change
    // is remembered until the press has been reported.
    auto openedByChange = std::make_shared<QTreeWidgetItem*>(nullptr);
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                     [tree, open, quiet, openedByChange](QTreeWidgetItem* current) {
                         if (!current || (quiet && quiet())) return;
                         *openedByChange = current;
                         QTimer::singleShot(0, tree, [openedByChange] { *openedByChange = nullptr; });
                         open(current);
                     });
    QObject::connect(tree, &QTreeWidget::itemPressed, tree, [open, openedByChange](QTreeWidgetItem* item) {
        if (std::exchange(*openedByChange, nullptr) == item) return;
        open(item);
    });
}

} // namespace tavorin
