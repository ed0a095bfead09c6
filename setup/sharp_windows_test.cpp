// The installer's windows on a screen at 200 %, offscreen, with the pictures of the sample disc: each
// window shows its picture painted at 200 %, its shape follows the outline of the one at 100 % (apart
// from the outline's own pixels) and its hot spots lie over their painted buttons.

#include "installkit/qt/picture_window.h"
#include "setup/form1_layout.h"
#include "setup/form3_layout.h"
#include "setup/form4_layout.h"
#include "setup/form5_layout.h"

#include <QApplication>
#include <QBitmap>
#include <QImage>
#include <QtTest>

#include <cstdlib>

using namespace tavorin::installkit;

namespace {

QString discFolder() {
    const char* build = std::getenv("TAVORIN_BUILD_DIR");
    return QString::fromUtf8(build ? build : "build") + "/disc";
}

} // namespace

class SharpWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void windowsAt200PercentKeepTheirShapeAndButtons() {
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        const QRgb silver = 0xFF000000u | layout::kColourKey;
        for (const layout::Window* table :
             {&tavorin::setup::layout::kForm1Layout, &tavorin::setup::layout::kForm3Layout,
              &tavorin::setup::layout::kForm4Layout, &tavorin::setup::layout::kForm5Layout}) {
            PictureWindow w(*table, discFolder());
            w.show();
            for (const layout::Picture& pic : table->pictures) {
                const QString name = QString::fromUtf8(table->name) + " " + pic.name;
                QVERIFY2(w.pictureLoaded(pic.name), qPrintable(name));
                w.showPicture(pic.name);
                const QImage plain(findPicture(discFolder(), pic.file));
                QVERIFY2(!plain.isNull(), qPrintable(name));
                // The shape against the one at 100 %: they differ on the outline only.
                const QRegion shape = w.mask();
                int differing = 0, offOutline = 0;
                for (int y = 0; y < plain.height(); ++y)
                    for (int x = 0; x < plain.width(); ++x) {
                        const bool in = (plain.pixel(x, y) | 0xFF000000u) != silver;
                        if (in == shape.contains(QPoint(x, y))) continue;
                        ++differing;
                        bool onOutline = false;
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx) {
                                const QPoint n(x + dx, y + dy);
                                if (plain.rect().contains(n) &&
                                    ((plain.pixel(n) | 0xFF000000u) != silver) != in)
                                    onOutline = true;
                            }
                        offOutline += !onOutline;
                    }
                QVERIFY2(offOutline == 0, qPrintable(name + ": " + QString::number(offOutline)));
                QVERIFY2(differing < plain.width() + plain.height(), qPrintable(name));
                // What the window shows: twice as many pixels, the buttons dark under their hot spots.
                const QImage shown = w.grab().toImage();
                QCOMPARE(shown.size(), plain.size() * 2);
                if (pic.dimmed) continue;
                for (const layout::Item& i : table->items) {
                    if (i.kind != layout::Kind::HotSpot || !((i.pictures >> pic.index) & 1u)) continue;
                    int dark = 0;
                    for (int y = 2 * i.rect.y; y < 2 * (i.rect.y + i.rect.h); ++y)
                        for (int x = 2 * i.rect.x; x < 2 * (i.rect.x + i.rect.w); ++x)
                            dark += qGray(shown.pixel(x, y)) < 110;
                    QVERIFY2(dark > 2 * i.rect.w * i.rect.h, qPrintable(name + " " + i.name));
                }
            }
        }
    }
};

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    SharpWindowsTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "sharp_windows_test.moc"
