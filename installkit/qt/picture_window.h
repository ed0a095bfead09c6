#pragma once
// The installer's windows on screen: a frameless window, centred, laid out right to left, whose
// background picture gives it its shape (a mask made from the silver colour key), with its controls
// placed from the window's layout table. Hot spots are caption-less transparent labels with the hand
// cursor; the gauge shows the whole percentage done.

#include "installkit/layout.h"

#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <map>
#include <optional>
#include <string>

namespace tavorin::installkit {

class HotSpot : public QLabel {
    Q_OBJECT
public:
    HotSpot(const layout::Item& item, QWidget* parent);
signals:
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    bool pressed_ = false;
};

// The progress gauge: a bar and its percentage, position * 100 / maximum (0 while the maximum is 0).
// A window's gauges are hidden until something is copied.
class Gauge : public QWidget {
    Q_OBJECT
public:
    Gauge(const layout::Item& item, QWidget* parent);
    void setMaximum(qint64 maximum);
    void setPosition(qint64 position);
    qint64 maximum() const { return max_; }
    qint64 position() const { return pos_; }
    int percent() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qint64 max_ = 100, pos_ = 0;
};

class PictureWindow : public QDialog {
    Q_OBJECT
public:
    // Pictures are found beside the program (pictureDir), their names in any letter case.
    PictureWindow(const layout::Window& table, const QString& pictureDir, QWidget* parent = nullptr);

    const layout::Window& table() const { return table_; }
    // Shows one of the window's pictures as its background and shape.
    void showPicture(const char* name);
    const char* currentPicture() const { return current_; }
    bool pictureLoaded(const char* name) const;

    HotSpot* hotSpot(const char* name) const;
    Gauge* gauge(const char* name) const;
    QLabel* label(const char* name) const;
    QRect rectOf(const char* name) const;

    // Moves the window to the middle of the desktop.
    void centre();
    // The window follows the pointer while the left button is held on its surface (not on a hot spot).
    void setDraggable(bool draggable) { draggable_ = draggable; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    // Enter and Escape are the window's own keys; a dialog's default (closing on Escape) does not apply.
    void keyPressEvent(QKeyEvent* e) override;
    virtual void enterPressed() {}
    virtual void escapePressed() {}

private:
    const layout::Window& table_;
    std::map<std::string, QPixmap> pictures_;
    const char* current_ = "";
    bool draggable_ = false;
    std::optional<QPoint> grip_; // where the pointer holds the window, from its top left corner
};

// The installers' message: a right-to-left box with one button, captioned in Persian as the reader's
// own box captions OK; it waits until the user closes it.
void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text);

// A picture path of a layout table ("SetupImages\\form1.gif") below dir, its names in any letter case.
QString findPicture(const QString& dir, const char* tablePath);

// Paths as the system writes file names, and back.
QString fromNative(const std::string& path);
std::string toNative(const QString& path);

} // namespace tavorin::installkit
