/*
 * Places transparent clickable labels over painted buttons and shows a hover picture while the
 * pointer is on them. The constructor takes position, tool tip and pictures from a layout item;
 * the event handlers then show or hide the hover label and turn a left release into clicked().
 */
#include "reader/helpers/hot_spot.h"

#include "reader/helpers/qt_text.h"

#include <QMouseEvent>
#include <QPainter>
#include <stdexcept>

namespace tavorin {

QPixmap loadPicture(const PathResolver& paths, std::string_view readerPath) {
    QPixmap p;
    p.load(toQPath(paths.resolve(readerPath)));
    return p;
}

void paintBackground(QWidget* window, const QPixmap& picture) {
    QPainter p(window);
    if (picture.isNull())
        p.fillRect(window->rect(), QColor(243, 234, 212));
    else
        p.drawPixmap(window->rect(), picture);
}

const layout::Item& layoutItem(const layout::Window& window, const char* name) {
    if (const layout::Item* i = layout::find(window, name)) return *i;
    throw std::logic_error(std::string("layout of ") + window.name + " has no item " + name);
}

HotSpot::HotSpot(const layout::Item& item, const PathResolver& paths, QWidget* parent) : QLabel(parent) {
    setObjectName(QString::fromUtf8(item.name));
    setGeometry(toQRect(item.rect));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    if (item.toolTip) setToolTip(QString::fromUtf8(item.toolTip));
    if (item.hoverName && item.hoverPicture) {
        // A child of parent, not of the hot spot: it can lie beneath the hot spot, but has to be
        // shown and hidden separately.
        hover_ = new QLabel(parent);
        hover_->setObjectName(QString::fromUtf8(item.hoverName));
        hover_->setGeometry(geometry());
        hover_->setPixmap(loadPicture(paths, item.hoverPicture));
        hover_->setScaledContents(true);
        hover_->setAttribute(Qt::WA_TransparentForMouseEvents);
        hover_->hide();
        hover_->lower();
    }
    raise();
}

void HotSpot::enterEvent(QEnterEvent* event) {
    if (hover_) {
        hover_->show();
        // The constructor left the picture at the bottom of the parent's stack; this lifts it to
        // just beneath the hot spot.
        hover_->stackUnder(this);
    }
    QLabel::enterEvent(event);
}

void HotSpot::leaveEvent(QEvent* event) {
    if (hover_) hover_->hide();
    QLabel::leaveEvent(event);
}

// Hiding the hot spot does not hide its sibling, so without this the picture would stay on the
// window.
void HotSpot::hideEvent(QHideEvent* event) {
    if (hover_) hover_->hide();
    QLabel::hideEvent(event);
}

void HotSpot::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the hot spot before the release is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(event);
}

} // namespace tavorin
