#pragma once
// Controls placed from a window's layout table: the hot spot (a caption-less transparent label with the
// hand pointer over a painted button, with its hidden hover picture), pictures and rectangles.

#include "reader/helpers/layout.h"
#include "reader/platform/paths.h"

#include <QLabel>
#include <QPixmap>
#include <QRect>
#include <string>
#include <string_view>
#include <vector>

namespace tavorin {

inline QRect toQRect(const layout::Rect& r) {
    return {r.x, r.y, r.w, r.h};
}

// A picture of the installation (a reader path); a null pixmap when it is missing.
QPixmap loadPicture(const PathResolver& paths, std::string_view readerPath);

// Paints a window's background picture over the whole window; the parchment colour while it is missing.
void paintBackground(QWidget* window, const QPixmap& picture);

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

} // namespace tavorin
