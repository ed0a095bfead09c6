/*
 * Drives the splash through real windows: how long it stays, what closes it and what its closing
 * does to the reader. Tests that build a splash point it at a scratch folder, whose picture and
 * timer.txt, or their absence, decide the case. The close request test must stay last, because it
 * sets the quit flag, which nothing in the process clears again.
 */
#include "reader/startup/splash.h"

#include "reader/platform/paths.h"
#include "reader/startup/splash_key.h"
#include "reader/startup/trap.h"
#include "reader/startup/window_test_support.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

using namespace tavorin;

class SplashTest : public QObject {
    Q_OBJECT

    // A picture with a see-through border (the key colour) around a solid middle. Qt reads pictures by
    // their content, so a PNG stands in for splash.gif.
    static void writePicture(const tavorin::test::ScratchDir& dir) {
        QImage img(60, 40, QImage::Format_RGB32);
        img.fill(QColor::fromRgb(QRgb(kSplashKeyColour)));
        // The middle covers x 10 to 49 and y 10 to 29, so (2, 2) lies in the border and (30, 20)
        // in the middle; later tests rely on both.
        for (int y = 10; y < 30; ++y)
            for (int x = 10; x < 50; ++x)
                img.setPixel(x, y, qRgb(0, 64, 128));
        img.save(QString::fromStdString((dir.path() / "splash.gif").string()), "PNG");
    }

private slots:
    void intervalFromTimerText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("interval");
        QTest::newRow("ten seconds") << "10000" << 10000;
        QTest::newRow("zero: no timer") << "0" << 0;
        QTest::newRow("no digits: no timer") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
        // The fraction is cut off, not rounded: 250.9 gives 250. A number below 1 gives 0, so -5
        // means no timer.
        QTest::newRow("blanks and a fraction") << "  250.9\r\n" << 250;
        QTest::newRow("negative") << "-5" << 0;
    }
    void intervalFromTimerText() {
        QFETCH(QString, text);
        QFETCH(int, interval);
        QCOMPARE(Splash::intervalFromText(text.toStdString()), interval);
    }

    void withoutTimerFileThreeSeconds() {
        tavorin::test::ScratchDir dir;
        PathResolver paths(dir.path());
        // With neither file in the folder, interval_ keeps its initial 3000 and the window is 1 x
        // 1.
        Splash s(paths);
        QCOMPARE(s.interval(), 3000);
    }

    void closesAfterTheTimerTextsTime() {
        tavorin::test::ScratchDir dir;
        writePicture(dir);
        dir.write("timer.txt", "300");
        PathResolver paths(dir.path());
        Splash s(paths);
        QCOMPARE(s.interval(), 300);
        QCOMPARE(s.size(), QSize(60, 40));
        // The key colour is see-through: outside the mask; the middle is inside.
        QVERIFY(!s.mask().contains(QPoint(2, 2)));
        QVERIFY(s.mask().contains(QPoint(30, 20)));
        QSignalSpy closed(&s, &Splash::closed);
        s.show();
        // The 300 ms count from the constructor, not from show(), so this wait must stay well
        // below them.
        QTest::qWait(100);
        QVERIFY(!s.isClosed());
        QVERIFY(closed.wait(5000));
        QVERIFY(s.isClosed());
        QVERIFY(!s.isVisible());
    }

    void enterClosesOtherKeysDoNot() {
        tavorin::test::ScratchDir dir;
        writePicture(dir);
        // 0 starts no timer, so only a key or a click can close these splashes.
        dir.write("timer.txt", "0");
        PathResolver paths(dir.path());
        for (int closer : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape)}) {
            // A fresh splash for each closing key, as closed_ is never set back.
            Splash s(paths);
            QCOMPARE(s.interval(), 0);
            s.show();
            QVERIFY(QTest::qWaitForWindowExposed(&s));
            for (int other : {int(Qt::Key_A), int(Qt::Key_Space), int(Qt::Key_F1)})
                QTest::keyClick(&s, Qt::Key(other));
            QTest::qWait(50);
            QVERIFY(!s.isClosed());
            QTest::keyClick(&s, Qt::Key(closer));
            QVERIFY(s.isClosed());
        }
        Splash clicked(paths);
        clicked.show();
        QTest::mouseClick(&clicked, Qt::LeftButton, {}, QPoint(30, 20));
        QVERIFY(clicked.isClosed());
    }

    void showAndWaitReturnsWhenClosed() {
        tavorin::test::ScratchDir dir;
        writePicture(dir);
        dir.write("timer.txt", "200");
        PathResolver paths(dir.path());
        QElapsedTimer t;
        t.start();
        Splash::showAndWait(paths);
        // Qt's default timers are coarse and may fire a little early, so 150 leaves room below the
        // 200 of timer.txt.
        QVERIFY(t.elapsed() >= 150);
    }

    // Last: quit_all leaves the event loops for good. The splash closes itself by hiding; a close
    // request from outside (Alt+F4 under a window manager) ends the reader.
    void aCloseRequestEndsTheReader() {
        tavorin::test::ScratchDir dir;
        writePicture(dir);
        dir.write("timer.txt", "0");
        PathResolver paths(dir.path());
        // Queued beforehand because showAndWait blocks: the shot fires inside its event loop and
        // finds the splash, a local there, among the top-level widgets.
        QTimer::singleShot(50, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<Splash*>(w) && w->isVisible()) w->close();
        });
        Splash::showAndWait(paths);
        QVERIFY(quitting());
    }
};

TAVORIN_WINDOW_TEST_MAIN(SplashTest)
#include "splash_test.moc"
