// The welcome window under a real window manager (openbox on a display of the test's own), driven
// through the X server with xdotool as a user drives it: the window follows the pointer only while
// the button is held on its surface.
#include "installkit/test_home.h"
#include "setup/form1.h"
#include "setup/form5.h"
#include "setup/wizard.h"
#include "tests/window_manager_display.h"

#include <QTimer>

namespace tavorin::test {

class WizardWindowManagerTest : public QObject {
    Q_OBJECT

    QString disc_;

    // Where the window is once what was sent has had its effect.
    static QPoint placed(QWidget* w) {
        QTest::qWait(300);
        return screenPosition(w);
    }
    static bool pointerTo(QPoint global) {
        return xdotool({"mousemove", "--sync", std::to_string(global.x()), std::to_string(global.y())});
    }
    static bool pointerBy(int dx, int dy) {
        return xdotool({"mousemove_relative", "--sync", "--", std::to_string(dx), std::to_string(dy)});
    }

private slots:
    void initTestCase() {
        const char* build = std::getenv("TAVORIN_BUILD_DIR");
        QVERIFY(build);
        disc_ = QString::fromUtf8(build) + "/disc";
    }

    void theWelcomeWindowFollowsThePointerOnlyWhileTheButtonIsHeld() {
        ScratchHome h;
        setup::Wizard w(h.platform(), disc_, disc_.toStdString());
        int exits = 0;
        w.exitProgram = [&] { ++exits; };
        QVERIFY(w.create());
        w.form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form1));
        const QPoint start = placed(w.form1);
        // On the card, away from the Next button.
        const QPoint surface(450, 320);

        // A click, then the pointer moves on with no button held: a quick click, whose release the
        // window takes together with its press, and one whose button is held for a moment.
        for (const int heldMs : {0, 100}) {
            QVERIFY(pointerTo(w.form1->mapToGlobal(surface)));
            if (heldMs == 0) {
                QVERIFY(xdotool({"click", "1"}));
            } else {
                QVERIFY(xdotool({"mousedown", "1"}));
                QTest::qWait(heldMs);
                QVERIFY(xdotool({"mouseup", "1"}));
            }
            QTest::qWait(300);
            QVERIFY(pointerBy(120, 80));
            QCOMPARE(placed(w.form1), start);
        }

        // Escape reaches the window: the exit confirmation asks, and Cancel leaves the window there.
        bool asked = false;
        auto* poll = new QTimer(w.form1);
        connect(poll, &QTimer::timeout, [&] {
            if (!w.form5->isVisible()) return;
            poll->stop();
            asked = true;
            w.form5->Label1Click();
        });
        poll->start(10);
        QVERIFY(xdotool({"key", "Escape"}));
        QVERIFY(QTest::qWaitFor([&] { return asked; }, 5000));
        QCOMPARE(exits, 0);
        QCOMPARE(placed(w.form1), start);

        // Pressed, dragged and let go: the window moves by as much as the pointer did, and no further.
        QVERIFY(pointerTo(w.form1->mapToGlobal(surface)));
        QVERIFY(xdotool({"mousedown", "1"}));
        QTest::qWait(300);
        for (int i = 0; i < 3; ++i)
            QVERIFY(pointerBy(30, 20));
        QVERIFY(QTest::qWaitFor([&] { return screenPosition(w.form1) == start + QPoint(90, 60); }, 5000));
        QVERIFY(xdotool({"mouseup", "1"}));
        QVERIFY(pointerBy(100, 50));
        QCOMPARE(placed(w.form1), start + QPoint(90, 60));
    }
};

} // namespace tavorin::test

TAVORIN_WINDOW_MANAGER_TEST_MAIN(tavorin::test::WizardWindowManagerTest)
#include "wizard_window_manager_test.moc"
