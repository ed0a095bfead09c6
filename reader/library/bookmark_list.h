#pragma once
// The bookmark list of the library browser: it drops down from the toolbar's list button (or Ctrl+B)
// over the reading view. A bookmark opens with a double click or Enter, is renamed in place (F2 or the
// rename button) and deleted after a question (Delete or the delete button); one whose chapter the
// library no longer holds says so. The list is exported to a file and imported from one. Escape or a
// click elsewhere puts it away.

#include "reader/library/bookmarks.h"
#include "reader/library/catalogue.h"

#include <QFrame>
#include <QString>

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace tavorin {

class BookmarkList : public QFrame {
    Q_OBJECT
public:
    BookmarkList(const ChapterTable& chapters, QWidget* parent);

    // Shown with the user's bookmarks read again, the list taking the keys; or put away.
    void drop();
    void putAway();
    // Reads the user's bookmarks again.
    void refresh();

    QListWidget* list() const { return list_; }
    QPushButton* button(const QString& name) const;
    // The id of the bookmark of a row; empty for none.
    static QString idOf(const QListWidgetItem* item);
    // Whether a row's chapter is gone from the library.
    static bool goneOf(const QListWidgetItem* item);

    // What the buttons and keys do, callable as they call it.
    void openCurrent();
    void renameCurrent();
    void deleteCurrent();
    // The file chosen in the dialogs; tests name one.
    void exportTo(const QString& file);
    void importFrom(const QString& file);

signals:
    void openRequested(const QString& id);
    void addRequested();
    void status(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* addButton(const char* name, const char* caption, const char* toolTip);
    void renamed(QListWidgetItem* item);
    const ChapterTable& chapters_;
    QListWidget* list_ = nullptr;
    bool filling_ = false;
};

} // namespace tavorin
