#pragma once
// Controls placed from a window's layout table: the hot spot (a caption-less transparent label with the
// hand pointer over a painted button, with its hidden hover picture), pictures and rectangles.

#include "reader/helpers/layout.h"
#include "reader/platform/paths.h"

#include <QBitmap>
#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QRect>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavorin {

inline QRect toQRect(const layout::Rect& r) {
    return {r.x, r.y, r.w, r.h};
}

// The file of a picture for the reader's screens: above 100 % its twin painted at 200 % ("back@2x.jpg"
// beside "back.jpg", as Qt names them) where there is one, else the file itself.
std::filesystem::path pictureForScreen(const std::filesystem::path& file);
// That picture, drawn at the size of the file's own (its device pixel ratio set); a null pixmap when it
// cannot be read.
QPixmap loadPictureFile(const std::filesystem::path& file);
// A picture of the installation (a reader path), as loadPictureFile.
QPixmap loadPicture(const PathResolver& paths, std::string_view readerPath);

// The shape of a picture on a see-through key colour, in the picture's units (its pixels over its
// device pixel ratio): a unit belongs to it when none of its pixels has the key colour.
QBitmap shapeOf(const QImage& picture, QRgb key);

// Paints a window's background picture over the whole window; the parchment colour while it is missing.
// A picture for another ratio than the screen's is scaled smoothly.
void paintBackground(QWidget* window, const QPixmap& picture, const QColor& missing = QColor(243, 234, 212));

// The item of that name; a programming error (std::logic_error) when the table has none.
const layout::Item& layoutItem(const layout::Window& window, const char* name);

class HotSpot : public QLabel {
    Q_OBJECT
public:
    // Placed at the item's rectangle in parent, with its tool tip; the hover picture, when the item
    // names one, is a hidden label of the same place beneath it.
    HotSpot(const layout::Item& item, const PathResolver& paths, QWidget* parent);
    QLabel* hover() const { return hover_; }

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QLabel* hover_ = nullptr;
};

// A check box of a layout table (an option item): it lies over its painted caption, which takes the
// click too.
class CaptionCheck : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

} // namespace tavorin
