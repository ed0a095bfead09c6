#include "installkit/qt/picture_window.h"

#include "installkit/platform.h"

#include <QBitmap>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace tavorin::installkit {

namespace {
QRect qrect(const layout::Rect& r) {
    return QRect(r.x, r.y, r.w, r.h);
}
QColor keyColour() {
    return QColor::fromRgb(QRgb(layout::kColourKey));
}
// A picture of the table at the screens' sharpness: above 100 % its twin painted at 200 % (Qt's "@2x"
// naming) where the disc has one, at ratio 2.
QImage loadPicture(const QString& dir, const char* tablePath) {
    if (qGuiApp->devicePixelRatio() > 1.0) {
        std::string twin = tablePath;
        const size_t dot = twin.rfind('.');
        twin.insert(dot == std::string::npos || twin.find_first_of("\\/", dot) != std::string::npos
                        ? twin.size()
                        : dot,
                    "@2x");
        QImage sharp(findPicture(dir, twin.c_str()));
        if (!sharp.isNull()) {
            sharp.setDevicePixelRatio(2);
            return sharp;
        }
    }
    return QImage(findPicture(dir, tablePath));
}

// The window's shape from its picture, in units of the window: a unit is inside when none of its pixels
// is silver, so that no silver pixel shows along the outline at any ratio.
QBitmap shapeOf(const QImage& picture) {
    const int ratio = std::max(1, qRound(picture.devicePixelRatio()));
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QImage shape(rgb.width() / ratio, rgb.height() / ratio, QImage::Format_Mono);
    // Black (colour 1 of a bitmap) is inside.
    shape.setColor(0, qRgb(255, 255, 255));
    shape.setColor(1, qRgb(0, 0, 0));
    shape.fill(0);
    for (int y = 0; y < shape.height(); ++y)
        for (int x = 0; x < shape.width(); ++x) {
            bool inside = true;
            for (int dy = 0; dy < ratio && inside; ++dy) {
                const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y * ratio + dy));
                for (int dx = 0; dx < ratio && inside; ++dx)
                    inside = (line[x * ratio + dx] & 0xFFFFFF) != layout::kColourKey;
            }
            if (inside) shape.setPixel(x, y, 1);
        }
    return QBitmap::fromImage(shape);
}

bool hasOtherColour(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if ((line[x] & 0xFFFFFF) != layout::kColourKey) return true;
    }
    return false;
}
} // namespace

QString fromNative(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}
std::string toNative(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, parent);
    box.setLayoutDirection(Qt::RightToLeft);
    box.setDefaultButton(box.addButton(QString::fromUtf8("تائيد"), QMessageBox::AcceptRole));
    box.exec();
}

// The '/' joins on Windows too, since resolve takes either separator. A file that is not there
// still gives a path; the caller notices when the image fails to load.
QString findPicture(const QString& dir, const char* tablePath) {
    auto platform = systemPlatform();
    return fromNative(platform.files->resolve(toNative(dir) + "/" + tablePath));
}

HotSpot::HotSpot(const layout::Item& item, QWidget* parent) : QLabel(parent) {
    setObjectName(QString::fromUtf8(item.name));
    setGeometry(qrect(item.rect));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    if (item.hint) setToolTip(QString::fromUtf8(item.hint));
}

void HotSpot::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pressed_ = true;
}

// A click needs the left button pressed and released inside the label; dragging out before letting
// go cancels it. Releasing another button meanwhile forgets the press and cancels it too.
void HotSpot::mouseReleaseEvent(QMouseEvent* e) {
    const bool was = pressed_;
    pressed_ = false;
    if (was && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

// Qt sends press, release, double-click, release. The second press arrives here and leaves
// pressed_ false, so a double-click gives one clicked, then doubleClicked, and nothing for its
// last release.
void HotSpot::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit doubleClicked();
}

Gauge::Gauge(const layout::Item& item, QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromUtf8(item.name));
    setGeometry(qrect(item.rect));
    hide();
}

void Gauge::setMaximum(qint64 maximum) {
    max_ = maximum;
    update();
}

void Gauge::setPosition(qint64 position) {
    pos_ = position;
    update();
}

// Rounded down: 199 of 200 gives 99, so 100 appears only once the position reaches the maximum.
// Positions past the end or below zero are held to 100 and 0.
int Gauge::percent() const {
    if (max_ <= 0) return 0;
    return int(std::clamp<qint64>(pos_ * 100 / max_, 0, 100));
}

void Gauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // One pixel less each way, because drawRect with a one-pixel pen reaches one pixel past the
    // rectangle's width and height.
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.fillRect(r, Qt::white);
    // For a gauge 101 pixels wide at 30 percent, r spans 0 to 99, fill is 30 and the bar covers 70
    // to 99.
    const int fill = r.width() * percent() / 100;
    // The bar grows from the right, as the window reads.
    const QRect bar(r.right() - fill + 1, r.top(), fill, r.height() + 1);
    p.fillRect(bar, QColor(0x1B, 0x35, 0x57));
    p.setPen(QColor(0xB8, 0x98, 0x5A));
    p.drawRect(r);
    const QString text = QString::number(percent()) + "%";
    p.setPen(Qt::black);
    p.drawText(r, Qt::AlignCenter, text);
    // The same text again in white, clipped to the bar: what lies over the dark part turns white
    // and the rest stays black, even within one digit.
    p.setClipRect(bar);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, text);
}

PictureWindow::PictureWindow(const layout::Window& table, const QString& pictureDir, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), table_(table) {
    setObjectName(QString::fromUtf8(table.name));
    setWindowTitle(QString::fromUtf8(table.caption));
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(table.width, table.height);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, keyColour());
    setPalette(pal);
    setAutoFillBackground(true);

    for (const layout::Picture& pic : table.pictures) {
        const QImage image = loadPicture(pictureDir, pic.file);
        if (image.isNull()) continue;
        // The picture over silver: whatever it leaves uncovered is see-through.
        QPixmap composed(QSize(table.width, table.height) * image.devicePixelRatio());
        composed.setDevicePixelRatio(image.devicePixelRatio());
        composed.fill(keyColour());
        QPainter(&composed).drawImage(0, 0, image);
        pictures_[pic.name] = composed;
    }
    for (const layout::Item& item : table.items) {
        switch (item.kind) {
        case layout::Kind::HotSpot:
            new HotSpot(item, this);
            break;
        case layout::Kind::Gauge:
            new Gauge(item, this);
            break;
        case layout::Kind::Label: {
            auto* l = new QLabel(QString::fromUtf8(item.caption ? item.caption : ""), this);
            l->setObjectName(QString::fromUtf8(item.name));
            l->setGeometry(qrect(item.rect));
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            break;
        }
        default:
            break; // painted into the picture, or made by the window itself
        }
    }
    if (!table.pictures.empty()) showPicture(table.pictures.front().name);
}

bool PictureWindow::pictureLoaded(const char* name) const {
    return pictures_.count(name) > 0;
}

void PictureWindow::showPicture(const char* name) {
    current_ = name;
    auto it = pictures_.find(name);
    // Without its picture the window keeps its whole rectangle, so it can still be seen and used.
    if (it == pictures_.end() || !hasOtherColour(it->second.toImage()))
        clearMask();
    else
        setMask(shapeOf(it->second.toImage()));
    update();
}

HotSpot* PictureWindow::hotSpot(const char* name) const {
    return findChild<HotSpot*>(QString::fromUtf8(name), Qt::FindDirectChildrenOnly);
}

Gauge* PictureWindow::gauge(const char* name) const {
    return findChild<Gauge*>(QString::fromUtf8(name), Qt::FindDirectChildrenOnly);
}

// A HotSpot is a QLabel as well, so its name is found here too; null when no child matches.
QLabel* PictureWindow::label(const char* name) const {
    return findChild<QLabel*>(QString::fromUtf8(name), Qt::FindDirectChildrenOnly);
}

QRect PictureWindow::rectOf(const char* name) const {
    const layout::Item* i = layout::find(table_, name);
    return i ? qrect(i->rect) : QRect();
}

void PictureWindow::centre() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // The available area leaves out task bars and may not start at 0, hence the offset. A 640 by
    // 480 window in an area of 1920 by 1040 at 0,0 goes to 640,280.
    const QRect g = screen->availableGeometry();
    move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
}

// The window manager's own move (startSystemMove) is not used on X11: begun from a press whose
// release has already happened, it keeps the window on the pointer until the next click and takes
// the keys meanwhile. Windows ends its move on the release itself.
void PictureWindow::mousePressEvent(QMouseEvent* e) {
    if (!draggable_ || e->button() != Qt::LeftButton) return QDialog::mousePressEvent(e);
#ifdef Q_OS_WIN
    if (windowHandle()) windowHandle()->startSystemMove();
#else
    grip_ = e->globalPosition().toPoint() - pos();
#endif
}

void PictureWindow::mouseMoveEvent(QMouseEvent* e) {
    if (!grip_) return QDialog::mouseMoveEvent(e);
    if (!(e->buttons() & Qt::LeftButton)) {
        grip_.reset(); // the release went elsewhere
        return;
    }
    move(e->globalPosition().toPoint() - *grip_);
}

void PictureWindow::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) grip_.reset();
    QDialog::mouseReleaseEvent(e);
}

void PictureWindow::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        enterPressed();
        break;
    case Qt::Key_Escape:
        escapePressed();
        break;
    default:
        QDialog::keyPressEvent(e);
    }
}

void PictureWindow::paintEvent(QPaintEvent*) {
    auto it = pictures_.find(current_);
    QPainter p(this);
    // A picture for another ratio than the screen's (200 % on a screen at 150 %) is scaled smoothly.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (it != pictures_.end())
        p.drawPixmap(0, 0, it->second);
    else
        p.fillRect(rect(), QColor(0xF3, 0xEA, 0xD4));
}

} // namespace tavorin::installkit
