#pragma once
// The folder chooser TForm4: a volume list and a folder list bound together, the folder the list has
// open (Label2), the volume's total and free space in KB, and Confirm and Cancel.

#include "installkit/qt/picture_window.h"

#include <QComboBox>
#include <QListWidget>

namespace tavorin::setup {

struct Wizard;

// The folders from the root down to the open one, then the open folder's subfolders; a double click
// opens a folder. Enter is the window's: it confirms the open folder, not a highlighted one.
class FolderList : public QListWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent);
    void setDirectory(const QString& dir);
    QString directory() const { return dir_; }
signals:
    void directoryChanged(const QString& dir);

private:
    QString dir_;
};

class TForm4 : public installkit::PictureWindow {
    Q_OBJECT
public:
    explicit TForm4(Wizard& wizard);
    // Opens the folder list at dir; the volume list and the figures follow the open folder.
    void openAt(const QString& dir);
    void okClick();
    void cancelClick();
    void ShowDiskSpace();
    QComboBox* driveList() const { return drives_; }
    FolderList* folderList() const { return folders_; }

protected:
    void showEvent(QShowEvent* e) override;
    void enterPressed() override;
    void escapePressed() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void DriveComboBox1Change();
    void selectVolumeOf(const QString& dir);
    Wizard& wizard_;
    QComboBox* drives_ = nullptr;
    FolderList* folders_ = nullptr;
};

} // namespace tavorin::setup
