/*
 * Draws pictures and places clickable areas from layout items. A picture is looked up through
 * pictureForScreen and loaded with the matching pixel ratio, which shapeOf later uses to count in
 * units instead of pixels. A HotSpot and its hover label are siblings under the same parent, so
 * the hot spot itself shows, hides and stacks the label as the pointer comes and goes.
 */
#include "reader/helpers/hot_spot.h"

#include "reader/helpers/qt_text.h"

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <stdexcept>

namespace tavorin {

std::filesystem::path pictureForScreen(const std::filesystem::path& file) {
    if (!qGuiApp || qGuiApp->devicePixelRatio() <= 1.0) return file;
    std::filesystem::path twin = file;
    twin.replace_filename(file.stem().native() + std::filesystem::path("@2x").native() +
                          file.extension().native());
    std::error_code ec;
    // With the error code, a failed lookup does not throw but counts as no twin.
    return std::filesystem::is_regular_file(twin, ec) ? twin : file;
}

QPixmap loadPictureFile(const std::filesystem::path& file) {
    const std::filesystem::path shown = pictureForScreen(file);
    QPixmap p;
    // With ratio 2, a twin of 400 x 300 pixels is laid out as 200 x 150 units.
    if (p.load(toQPath(shown)) && shown != file) p.setDevicePixelRatio(2);
    return p;
}

QPixmap loadPicture(const PathResolver& paths, std::string_view readerPath) {
    return loadPictureFile(paths.resolve(readerPath));
}

QBitmap shapeOf(const QImage& picture, QRgb key) {
    const int ratio = std::max(1, qRound(picture.devicePixelRatio()));
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    // Whole-number division drops pixels left over at the right and bottom: 401 pixels at ratio 2
    // give 200 units, so the loops below stay inside the picture.
    QImage shape(rgb.width() / ratio, rgb.height() / ratio, QImage::Format_Mono);
    // Black (colour 1 of a bitmap) is inside.
    shape.setColor(0, qRgb(255, 255, 255));
    shape.setColor(1, qRgb(0, 0, 0));
    // A new QImage has undefined contents, and the loop sets only the units inside.
    shape.fill(0);
    for (int y = 0; y < shape.height(); ++y)
        for (int x = 0; x < shape.width(); ++x) {
            bool inside = true;
            for (int dy = 0; dy < ratio && inside; ++dy) {
                const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y * ratio + dy));
                // Only the lower 24 bits are compared, so the alpha of the key does not matter.
                for (int dx = 0; dx < ratio && inside; ++dx)
                    inside = (line[x * ratio + dx] & 0xFFFFFF) != (key & 0xFFFFFF);
            }
            if (inside) shape.setPixel(x, y, 1);
        }
    return QBitmap::fromImage(shape);
}

void paintBackground(QWidget* window, const QPixmap& picture, const QColor& missing) {
    QPainter p(window);
    if (picture.isNull()) {
        p.fillRect(window->rect(), missing);
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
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
        hover_ = new QLabel(parent);
        hover_->setObjectName(QString::fromUtf8(item.hoverName));
        hover_->setGeometry(geometry());
        hover_->setPixmap(loadPicture(paths, item.hoverPicture));
        hover_->setScaledContents(true);
        // The label must not take the pointer from the hot spot it shares its rectangle with.
        hover_->setAttribute(Qt::WA_TransparentForMouseEvents);
        hover_->hide();
        hover_->lower();
    }
    raise();
}

void HotSpot::enterEvent(QEnterEvent* event) {
    if (hover_) {
        hover_->show();
        // The constructor lowered the label beneath all its siblings; here it moves up to just
        // below the hot spot.
        hover_->stackUnder(this);
    }
    QLabel::enterEvent(event);
}

void HotSpot::leaveEvent(QEvent* event) {
    if (hover_) hover_->hide();
    QLabel::leaveEvent(event);
}

void HotSpot::hideEvent(QHideEvent* event) {
    // Hiding the hot spot does not hide a sibling, so the label would stay on show.
    if (hover_) hover_->hide();
    QLabel::hideEvent(event);
}

void HotSpot::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off and released outside the rectangle is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(event);
}

} // namespace tavorin
