/*
 * Shows the user's bookmarks in a panel over its parent and lets them be opened, renamed, deleted,
 * exported and imported. The rows only mirror the state file: a change loads a fresh Bookmarks,
 * alters it, saves it and calls refresh(), which rebuilds the rows. A row is tied to its bookmark
 * by id, not by position. Opening and adding are left to the owner through signals, while an edit
 * in place arrives at renamed() through itemChanged, which filling_ holds off during a rebuild.
 */
#include "reader/library/bookmark_list.h"

#include "reader/helpers/file_dialog.h"
#include "reader/helpers/msgbox.h"
#include "reader/helpers/qt_text.h"
#include "reader/helpers/reading_look.h"
#include "reader/platform/files.h"
#include "reader/platform/user_state.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>

namespace tavorin {

namespace {

// BookmarkItem::setData() also stores under Qt::UserRole + 2, so a further role must start above
// that.
constexpr int kIdRole = Qt::UserRole;
constexpr int kGoneRole = Qt::UserRole + 1;
// An exported list is small; a larger file is no list of ours.
constexpr size_t kLargestList = 16u << 20;

// A row: the bookmark's name, edited as it is, shown with a note when its chapter is gone.
class BookmarkItem : public QListWidgetItem {
public:
    BookmarkItem(const Bookmark& b, bool gone) : name_(QString::fromStdString(b.name)) {
        setData(kIdRole, QString::fromStdString(b.id));
        setData(kGoneRole, gone);
        setFlags(flags() | Qt::ItemIsEditable);
        // Titles from an imported file are the file's text, never markup: the tool tip would read them so.
        setToolTip("<p>" +
                   QString::fromStdString(b.book + (b.title.empty() ? "" : "، " + b.title)).toHtmlEscaped() +
                   "</p>");
        if (gone) setForeground(QColor(128, 128, 128));
    }
    // The editor is filled from the edit role and so gets the bare name; the note about a missing
    // chapter exists only for display and can't be saved into a name.
    QVariant data(int role) const override {
        if (role == Qt::EditRole) return name_;
        if (role == Qt::DisplayRole)
            return data(kGoneRole).toBool() ? name_ + ui("  (فصل آن در اين كتابخانه نيست)") : name_;
        return QListWidgetItem::data(role);
    }
    // The name is kept out of the base class, which would then not announce an edit. The copy
    // under Qt::UserRole + 2 makes it emit itemChanged if that value differs from the one held; a
    // freshly built row holds none, so its first edit is announced even when the text is
    // unchanged.
    void setData(int role, const QVariant& value) override {
        if (role == Qt::EditRole || role == Qt::DisplayRole) {
            name_ = value.toString();
            QListWidgetItem::setData(Qt::UserRole + 2, name_); // tells the list of the change
            return;
        }
        QListWidgetItem::setData(role, value);
    }

private:
    QString name_;
};

QString documentsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace

// chapters is kept by reference and consulted at each refresh(), so the table must outlive the
// panel.
BookmarkList::BookmarkList(const ChapterTable& chapters, QWidget* parent)
    : QFrame(parent), chapters_(chapters) {
    setObjectName("bookmarkList");
    setLayoutDirection(Qt::RightToLeft);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setStyleSheet("QFrame#bookmarkList { background: #fdf8eb; border: 1px solid #b08d4c; }");
    auto* grid = new QGridLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName("bookmarks");
    list_->setLayoutDirection(Qt::RightToLeft);
    // Only the platform's edit key starts an edit from the view itself, which leaves the double
    // click free to open a bookmark.
    list_->setEditTriggers(QAbstractItemView::EditKeyPressed);
    // Names run long (book, chapter and first words): they wrap instead of scrolling sideways.
    list_->setWordWrap(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSpacing(2);
    list_->installEventFilter(this);
    // In the reading look's colours, as the trees are: a sheet of its own, which the look extends (the
    // panel's sheet would keep the list's empty part in the day's white).
    list_->setStyleSheet("QListWidget { background: white; }");
    followTheme(list_);
    grid->addWidget(list_, 0, 0, 1, 3);
    const struct {
        const char *name, *caption, *toolTip;
        void (BookmarkList::*act)();
    } buttons[] = {
        {"add", "افزودن", "نشانه گذاري صفحه جاري (Ctrl+D)", nullptr},
        {"open", "باز كردن", "باز كردن نشانه (Enter)", &BookmarkList::openCurrent},
        {"rename", "تغيير نام", "تغيير نام نشانه (F2)", &BookmarkList::renameCurrent},
        {"delete", "حذف", "حذف نشانه (Delete)", &BookmarkList::deleteCurrent},
        {"export", "صدور", "ذخيره فهرست نشانه ها در يك فايل", nullptr},
        {"import", "ورود", "افزودن نشانه هاي يك فايل به فهرست", nullptr},
    };
    // Three buttons to a row below the list: export has k = 4, so it lands in row 1 + 4 / 3 = 2,
    // column 4 % 3 = 1. Those without an act are connected after the loop, as they emit a signal
    // or ask for a file first.
    int k = 0;
    for (const auto& b : buttons) {
        QPushButton* button = addButton(b.name, b.caption, b.toolTip);
        grid->addWidget(button, 1 + k / 3, k % 3);
        ++k;
        if (b.act) connect(button, &QPushButton::clicked, this, b.act);
    }
    connect(button("add"), &QPushButton::clicked, this, &BookmarkList::addRequested);
    connect(button("export"), &QPushButton::clicked, this, [this] {
        const QString file = saveFileDialog(window(), {"json"}, documentsFolder(), ui("نشانه ها"));
        if (!file.isEmpty()) exportTo(file);
    });
    connect(button("import"), &QPushButton::clicked, this, [this] {
        const QString file = openFileDialog(window(), {"json (*.json)"}, documentsFolder());
        if (!file.isEmpty()) importFrom(file);
    });
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem*) { openCurrent(); });
    connect(list_, &QListWidget::itemChanged, this, &BookmarkList::renamed);
    hide();
}

QPushButton* BookmarkList::addButton(const char* name, const char* caption, const char* toolTip) {
    auto* b = new QPushButton(ui(caption), this);
    b->setObjectName(name);
    b->setToolTip(ui(toolTip));
    b->setFocusPolicy(Qt::NoFocus); // the keys stay with the list
    return b;
}

// Null for an unknown name. refresh() uses the result unchecked, so the names there must match the
// constructor's table.
QPushButton* BookmarkList::button(const QString& name) const {
    return findChild<QPushButton*>(name, Qt::FindDirectChildrenOnly);
}

QString BookmarkList::idOf(const QListWidgetItem* item) {
    return item ? item->data(kIdRole).toString() : QString();
}

bool BookmarkList::goneOf(const QListWidgetItem* item) {
    return item && item->data(kGoneRole).toBool();
}

// Puts the current row back by id, since positions may have shifted; if that bookmark is gone, the
// first row becomes current. clear() deletes the old items, so no QListWidgetItem pointer may be
// used after this call. With no rows, add and import alone stay enabled.
void BookmarkList::refresh() {
    const QString current = idOf(list_->currentItem());
    filling_ = true;
    list_->clear();
    const Bookmarks marks = Bookmarks::load(userStateFolder());
    for (const Bookmark& b : marks.list()) {
        auto* item = new BookmarkItem(b, !findBookmark(chapters_, b));
        list_->addItem(item);
        if (QString::fromStdString(b.id) == current) list_->setCurrentItem(item);
    }
    if (!list_->currentItem() && list_->count() > 0) list_->setCurrentRow(0);
    filling_ = false;
    button("open")->setEnabled(list_->count() > 0);
    button("rename")->setEnabled(list_->count() > 0);
    button("delete")->setEnabled(list_->count() > 0);
    button("export")->setEnabled(list_->count() > 0);
}

void BookmarkList::drop() {
    refresh();
    show();
    raise();
    list_->setFocus();
}

// The focus is looked up before hide(), which moves it. It goes to the parent only if it was
// inside the panel, so closing after a click on another widget doesn't take the focus from there.
void BookmarkList::putAway() {
    if (!isVisible()) return;
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    if (hadFocus && parentWidget()) parentWidget()->setFocus();
}

void BookmarkList::openCurrent() {
    if (QListWidgetItem* item = list_->currentItem()) emit openRequested(idOf(item));
}

void BookmarkList::renameCurrent() {
    if (QListWidgetItem* item = list_->currentItem()) list_->editItem(item);
}

// A vanished bookmark, an empty name and an unchanged one all end in refresh(), which puts the
// stored state back in the rows. The name is trimmed first, so adding blanks around it counts as
// no change.
void BookmarkList::renamed(QListWidgetItem* item) {
    if (filling_ || !item) return;
    const QString name = item->data(Qt::EditRole).toString().trimmed();
    Bookmarks marks = Bookmarks::load(userStateFolder());
    const Bookmark* b = marks.find(idOf(item).toStdString());
    if (!b) return refresh();
    if (name.isEmpty() || name.toStdString() == b->name) return refresh(); // an empty name keeps the old one
    // b points into marks; its id can be passed as a view because rename() changes only the name
    // and moves no element.
    marks.rename(b->id, name.toStdString());
    if (!marks.save(userStateFolder())) emit status(ui("نام تازه نشانه ذخيره نشد"));
    refresh();
}

// The bookmarks are loaded after the question is answered, so the deletion applies to the file as
// it is then. If the id is no longer there, remove() gives false and nothing is written or
// reported.
void BookmarkList::deleteCurrent() {
    QListWidgetItem* item = list_->currentItem();
    if (!item) return;
    const QString id = idOf(item);
    const QString question = ui("نشانه «") + item->data(Qt::EditRole).toString() + ui("» حذف شود؟");
    if (msgbox(question, 4 + 32, ui("نشانه ها")) != 6) return;
    Bookmarks marks = Bookmarks::load(userStateFolder());
    if (marks.remove(id.toStdString()) && !marks.save(userStateFolder()))
        emit status(ui("فهرست نشانه ها ذخيره نشد"));
    refresh();
    list_->setFocus();
}

void BookmarkList::exportTo(const QString& file) {
    const std::string text = Bookmarks::load(userStateFolder()).exportText();
    if (replaceWholeFile(fromQPath(file), text))
        emit status(ui("فهرست نشانه ها در فايل ذخيره شد"));
    else
        msgbox(ui("فهرست نشانه ها در اين فايل ذخيره نشد"), 16, ui("اخطار"));
}

// An unreadable file and a text that importText() rejects get the same message. A list with
// nothing new gives 0: the save is skipped but the status still reports it. After a failed save
// the rows stay as they were, since the merged list lived only in marks.
void BookmarkList::importFrom(const QString& file) {
    const std::optional<std::string> text = readRegularFile(fromQPath(file), kLargestList);
    Bookmarks marks = Bookmarks::load(userStateFolder());
    const std::optional<size_t> added = text ? marks.importText(*text) : std::nullopt;
    if (!added) {
        msgbox(ui("اين فايل، فهرست نشانه ها نيست"), 16, ui("اخطار"));
        return;
    }
    if (*added > 0 && !marks.save(userStateFolder())) {
        msgbox(ui("فهرست نشانه ها ذخيره نشد"), 16, ui("اخطار"));
        return;
    }
    refresh();
    emit status(QString::number(*added) + ui(" نشانه به فهرست افزوده شد"));
}

void BookmarkList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        putAway();
        return;
    }
    QFrame::keyPressEvent(event);
}

// Returning true ends the key here, so Enter doesn't also activate the row and open the bookmark
// twice. Other keys, such as the arrows, go on to the list.
bool BookmarkList::eventFilter(QObject* watched, QEvent* event) {
    // While a name is edited the keys go to its editor, not to the list.
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openCurrent();
            return true;
        }
        if (key == Qt::Key_Delete) {
            deleteCurrent();
            return true;
        }
        if (key == Qt::Key_Escape) {
            putAway();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace tavorin
