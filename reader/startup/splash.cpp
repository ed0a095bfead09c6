#include "reader/startup/splash.h"

#include "reader/helpers/hot_spot.h"
#include "reader/helpers/qt_text.h"
#include "reader/helpers/text.h"
#include "reader/platform/files.h"
#include "reader/platform/paths.h"
#include "reader/startup/app_window.h"
#include "reader/startup/splash_key.h"
#include "reader/startup/trap.h"
#ifdef _WIN32
#include "reader/platform/windows/layered_window.h"
#include "reader/platform/windows/system_box.h"
#endif

#include <QBitmap>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <climits>

namespace tavorin {

namespace {
QString fileName(const std::optional<std::filesystem::path>& p) {
    return p ? toQPath(*p) : QString();
}
bool hasOtherColour(const QImage& image, QRgb key) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if ((line[x] & 0xFFFFFF) != (key & 0xFFFFFF)) return true;
    }
    return false;
}
} // namespace

int Splash::intervalFromText(const std::string& text) {
    const double v = val(text);
    if (!(v >= 1)) return 0;
    return v >= double(INT_MAX) ? INT_MAX : int(v);
}

Splash::Splash(const PathResolver& paths)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName("splash");
    const QColor key = QColor::fromRgb(QRgb(kSplashKeyColour));

    // The picture over the key colour: its transparent pixels take the key and become see-through.
    const auto picturePath = paths.find("splash.gif");
    const QPixmap image = picturePath ? loadPictureFile(*picturePath) : QPixmap();
    if (!image.isNull()) {
        QPixmap composed(image.size());
        composed.setDevicePixelRatio(image.devicePixelRatio());
        composed.fill(key);
        QPainter(&composed).drawPixmap(0, 0, image);
        picture_ = composed;
        resize(composed.deviceIndependentSize().toSize());
        // A picture that is all key colour would leave nothing to click: keep it whole then.
        if (hasOtherColour(composed.toImage(), key.rgb())) setMask(shapeOf(composed.toImage(), key.rgb()));
    } else {
        resize(1, 1);
    }
    QPalette pal = palette();
    pal.setColor(QPalette::Window, key);
    setPalette(pal);
    setAutoFillBackground(true);

    if (const auto t = paths.find("timer.txt")) {
        // A number of milliseconds: a longer file is no timer file.
        constexpr size_t kTimerFileLimit = 4096;
        const auto bytes = readWholeFile(*t, kTimerFileLimit);
        interval_ = intervalFromText(bytes.value_or(""));
    }
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &Splash::finish);
    if (interval_ > 0) timer_.start(interval_);

    sound_.play(fileName(paths.find("main.wav")));

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->geometry();
        move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
    }
}

void Splash::grabKeys() {
    // Until the window is on the screen the system refuses the grab: try again for a while.
    QWindow* w = windowHandle();
    if (closed_ || (w && w->setKeyboardGrabEnabled(true)) || ++grabAttempts_ > 40) return;
    QTimer::singleShot(50, this, &Splash::grabKeys);
}

void Splash::finish() {
    if (closed_) return;
    closed_ = true;
    if (QWindow* w = windowHandle()) w->setKeyboardGrabEnabled(false);
    timer_.stop();
    sound_.stop();
    hide();
    emit closed();
}

void Splash::keyPressEvent(QKeyEvent* event) {
    const int k = event->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape) finish();
}

void Splash::mousePressEvent(QMouseEvent*) {
    finish();
}

void Splash::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter(this).drawPixmap(0, 0, picture_);
}

// The splash closes itself by hiding: a close request comes from outside (Alt+F4, the window manager)
// and ends the reader.
void Splash::closeEvent(QCloseEvent* event) {
    event->ignore();
    finish();
    quit_all();
}

void Splash::showAndWait(const PathResolver& paths) {
    AppWindow* app = AppWindow::instance();
    if (app) app->hide();
    Splash splash(paths);
#ifdef _WIN32
    // Windows makes the key colour see-through itself, in a layered window keyed by that colour.
    if (!bindLayeredWindows()) {
        systemMessageBox(kNoLayeredWindows, "", kSystemBoxOk, false);
        splash.finish();
        if (app) app->show();
        return;
    }
    const std::uint32_t rgb = kSplashKeyColour;
    transparent(reinterpret_cast<void*>(splash.winId()),
                (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
#endif
    QEventLoop loop;
    connect(&splash, &Splash::closed, &loop, &QEventLoop::quit);
    splash.show();
    splash.raise();
    splash.activateWindow();
    splash.grabKeys();
    if (!splash.isClosed()) loop.exec();
    if (app && !quitting()) app->show();
}

} // namespace tavorin
