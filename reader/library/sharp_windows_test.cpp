// The library window on a screen above 100 % (TAVORIN_TEST_SCALE: 2 or 1.5), offscreen, with the
// pictures of the sample disc: the pictures painted at 200 % are what the screen shows, pixel for pixel
// at 200 % and scaled down smoothly at 150 %, and the hot spots lie over their buttons.

#include "reader/helpers/hot_spot.h"
#include "reader/helpers/qt_text.h"
#include "reader/helpers/web_browser.h"
#include "reader/helpers/window_test_support.h"
#include "reader/library/main_lib.h"
#include "reader/library/main_lib_layout.h"
#include "reader/platform/test_support.h"
#include "reader/startup/app_window.h"

#include <QImage>

#include <cstdlib>
#include <filesystem>

using namespace tavorin;
namespace fs = std::filesystem;

namespace tavorin::test {
namespace {

constexpr double kScale = TAVORIN_TEST_SCALE;

fs::path sampleDisc() {
    const char* build = std::getenv("TAVORIN_BUILD_DIR");
    return fs::path(build ? build : "build") / "disc" / "CAB";
}

QImage picture(const char* name) {
    return QImage(QString::fromStdString((sampleDisc() / "image" / name).string()))
        .convertToFormat(QImage::Format_RGB32);
}

// Mean difference of two pictures of one size, per channel.
double difference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

} // namespace

class SharpWindowsTest : public QObject {
    Q_OBJECT
    ScratchDir dir;
    SharedState state;
    std::unique_ptr<PathResolver> paths;
    std::unique_ptr<AppWindow> app;

private slots:
    void initTestCase() {
        QCOMPARE(qApp->devicePixelRatio(), kScale);
        QVERIFY2(fs::exists(sampleDisc() / "image" / "back_lib@2x.jpg"),
                 "the sample disc is built with the reader");
        for (const char* folder : {"image", "data"})
            fs::copy(sampleDisc() / folder, dir.path() / folder, fs::copy_options::recursive);
        paths = std::make_unique<PathResolver>(dir.path());
        state.lastbook = (dir.path() / "lastbook.rec").string();
        app = std::make_unique<AppWindow>(state, *paths);
        app->show();
    }
    void cleanupTestCase() {
        app->closeAllForms();
        app.reset();
    }

    // The window's background and a hover picture as the screen shows them: the picture painted at
    // 200 %, at 150 % that picture scaled down smoothly (never the one at 100 % scaled up), the lit
    // button under its hot spot.
    void thePicturesAt200PercentAreWhatTheScreenShows() {
        auto* w = new MainLib(state, *paths);
        app->openModeless(w);
        w->init();
        const QImage sharp = picture("back_lib@2x.jpg"), plain = picture("back_lib.jpg");
        const QSize shown = QSize(1024, 768) * kScale;
        const QImage expected =
            kScale == 2 ? sharp : sharp.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage blurred = plain.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        HotSpot* look = w->hotSpot("look");
        QVERIFY(look && look->hover());
        // The top row of tools, the look button lit as the pointer is over it.
        QEnterEvent enter(QPointF(5, 5), look->mapTo(w, QPointF(5, 5)), look->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(look, &enter);
        QVERIFY(look->hover()->isVisible());
        const QImage screen = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(screen.size(), shown);
        const QRect row = QRect(QPoint(12, 64) * kScale, QSize(420, 36) * kScale);
        const double onSharp = difference(screen.copy(row), expected.copy(row));
        const double onPlain = difference(screen.copy(row), blurred.copy(row));
        QVERIFY2(onSharp < 2 && onSharp * 3 < onPlain,
                 qPrintable(QString("%1 %2").arg(onSharp).arg(onPlain)));
        const QImage lit = picture("look-over@2x.jpg");
        const QRect button = QRect(QPoint(434, 64) * kScale, QSize(120, 36) * kScale);
        const QImage litShown =
            kScale == 2 ? lit : lit.scaled(button.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY2(difference(screen.copy(button), litShown) < 4,
                 qPrintable(QString::number(difference(screen.copy(button), litShown))));
        w->close();
    }
};

} // namespace tavorin::test

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", QByteArray::number(tavorin::test::kScale));
    return tavorin::test::runWindowTest<tavorin::test::SharpWindowsTest>(argc, argv);
}

#include "sharp_windows_test.moc"
