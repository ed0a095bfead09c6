/*
 * Lets the user pick the folder to install into. Every change of folder, whether by a double
 * click, a choice in the volume list or openAt, goes through FolderList::setDirectory, which
 * rebuilds its rows and emits directoryChanged. The window answers that signal by writing the path
 * to Label2, selecting the volume that holds it and reading the disk figures for it. Confirm joins
 * the open folder with the install folder name and hands the path to form3 before the dialog
 * accepts; Cancel rejects and passes nothing on.
 */
#include "setup/form4.h"

#include "setup/form3.h"
#include "setup/form4_core.h"
#include "setup/form4_layout.h"
#include "setup/wizard.h"

#include <QDir>
#include <QKeyEvent>
#include <QStyle>

namespace tavorin::setup {

FolderList::FolderList(QWidget* parent) : QListWidget(parent) {
    setObjectName("DirectoryListBox1");
    // The path is read out of the item first, because setDirectory clears the list and so deletes
    // that item.
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { setDirectory(item->data(Qt::UserRole).toString()); });
}

// The upper rows come from the path's text alone, so a folder that does not exist still shows its
// ancestors, with no subfolders below.
void FolderList::setDirectory(const QString& given) {
    const QString dir = QDir::cleanPath(QDir(given).absolutePath());
    dir_ = dir;
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // The open folders, from the root down.
    QStringList parts = dir.split('/', Qt::SkipEmptyParts);
    QString path = "/";
    int level = 0;
    auto add = [&](const QString& text, const QString& full, const QIcon& icon, int indent) {
        auto* item = new QListWidgetItem(icon, QString(indent * 3, ' ') + text, this);
        item->setData(Qt::UserRole, full);
        return item;
    };
    QListWidgetItem* current = add("/", "/", open, 0);
    // For "/usr/lib" this adds "/usr" at level 1 and "/usr/lib" at level 2; the subfolders follow
    // at level 3, nine spaces in. The test for "/" avoids "//usr".
    for (const QString& part : parts) {
        path = path == "/" ? "/" + part : path + "/" + part;
        current = add(part, path, open, ++level);
    }
    QDir d(dir);
    for (const QString& sub : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        add(sub, dir == "/" ? "/" + sub : dir + "/" + sub, closed, level + 1);
    setCurrentItem(current);
    emit directoryChanged(dir_);
}

TForm4::TForm4(Wizard& wizard) : PictureWindow(layout::kForm4Layout, wizard.pictureDir), wizard_(wizard) {
    setModal(true);
    drives_ = new QComboBox(this);
    drives_->setObjectName("DriveComboBox1");
    drives_->setGeometry(rectOf("DriveComboBox1"));
    drives_->setLayoutDirection(Qt::LeftToRight);
    for (const installkit::Volume& v : wizard_.platform.volumes->list())
        drives_->addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), installkit::fromNative(v.root));
    folders_ = new FolderList(this);
    folders_->setGeometry(rectOf("DirectoryListBox1"));
    label("Label2")->setLayoutDirection(Qt::LeftToRight);
    label("Label2")->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (const char* figure : {"disk_kol", "disk_free"}) {
        label(figure)->setLayoutDirection(Qt::LeftToRight);
        label(figure)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // A folder may lie on another file system than its parent: the volume and the figures follow it.
    connect(folders_, &FolderList::directoryChanged, this, [this](const QString& dir) {
        // Label2 must be set first, since ShowDiskSpace reads the folder from it.
        label("Label2")->setText(dir);
        label("Label2")->setToolTip(dir);
        selectVolumeOf(dir);
        ShowDiskSpace();
    });
    // activated fires only on the user's own choice, so the setCurrentIndex in selectVolumeOf does
    // not lead back into setDirectory.
    connect(drives_, &QComboBox::activated, this, [this](int) { DriveComboBox1Change(); });
    connect(hotSpot("ok"), &installkit::HotSpot::clicked, this, &TForm4::okClick);
    connect(hotSpot("cancel"), &installkit::HotSpot::clicked, this, &TForm4::cancelClick);
    drives_->installEventFilter(this);
    folders_->installEventFilter(this);
}

void TForm4::openAt(const QString& dir) {
    folders_->setDirectory(dir);
}

void TForm4::selectVolumeOf(const QString& dir) {
    // The volume is the one with the longest mount point that holds dir.
    int best = -1, bestLength = -1;
    for (int i = 0; i < drives_->count(); ++i) {
        const QString root = drives_->itemText(i);
        // The added slash keeps "/home" from claiming "/homework". For "/home/docs" both "/" and
        // "/home" hold it, and "/home" wins with length 5 over 1.
        const bool holds =
            root == "/" || dir == root || dir.startsWith(root.endsWith('/') ? root : root + "/");
        if (holds && root.size() > bestLength) best = i, bestLength = int(root.size());
    }
    // With no match the list keeps its selection.
    if (best >= 0) drives_->setCurrentIndex(best);
}

void TForm4::DriveComboBox1Change() {
    folders_->setDirectory(drives_->currentText()); // which shows its figures
}

void TForm4::ShowDiskSpace() {
    const DiskFigures f =
        diskFigures(*wizard_.platform.volumes, installkit::toNative(label("Label2")->text()));
    label("disk_kol")->setText(QString::fromStdString(f.total));
    label("disk_free")->setText(QString::fromStdString(f.free));
    label("disk_kol")->repaint();
    label("disk_free")->repaint();
}

void TForm4::okClick() {
    const std::string path = chosenPath(installkit::toNative(folders_->directory()),
                                        wizard_.form3->installer().names.installFolder);
    wizard_.form3->setPathText(installkit::fromNative(path));
    accept();
}

void TForm4::cancelClick() {
    reject();
}

// Reads the figures again each time the window is shown, as the free space may have changed while
// the folder stayed the same.
void TForm4::showEvent(QShowEvent* e) {
    PictureWindow::showEvent(e);
    ShowDiskSpace();
}

void TForm4::enterPressed() {
    okClick();
}

void TForm4::escapePressed() {
    cancelClick();
}

bool TForm4::eventFilter(QObject* watched, QEvent* e) {
    // Enter and Escape in the volume list (while its list is closed) and the folder list are the window's.
    if (e->type() == QEvent::KeyPress && (watched == folders_ || watched == drives_)) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            enterPressed();
            // Returning true stops the key here, so the list does not act on it as well.
            return true;
        }
        if (key == Qt::Key_Escape) {
            escapePressed();
            return true;
        }
    }
    return PictureWindow::eventFilter(watched, e);
}

} // namespace tavorin::setup
