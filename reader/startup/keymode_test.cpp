/*
 * Sends synthetic key events to Qt text boxes and checks what they type while the Persian layout
 * is on, off or switched by a modifier chord. The active layout is shared by the whole process and
 * outlives a test, so each test sets it through `keymode` before typing anything. Events then go
 * to separate widgets, which shows that the state belongs to no single box.
 */
#include "reader/startup/keymode.h"

#include "reader/startup/app_window.h"
#include "reader/startup/window_test_support.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>

using namespace tavorin;

class KeymodeTest : public QObject {
    Q_OBJECT
private slots:
    void persianLayoutInTextBoxesWhileFa() {
        QLineEdit edit;
        QPlainTextEdit notes;
        QVERIFY(keymode("fa"));
        QVERIFY(persianKeyboard());
        // QTest's key events carry no scan code, so the Persian text comes from the US character:
        // 'q' gives dad, 'w' sad, 'e' theh and 'r' qaf.
        QTest::keyClicks(&edit, "qwer");
        QCOMPARE(edit.text(), QString::fromUtf8("ضصثق"));
        // The table has ' ' as the US character on both levels of the space bar, so only the Shift
        // modifier can select the non-joiner here.
        QTest::keyClick(&edit, Qt::Key_Space, Qt::ShiftModifier);
        QCOMPARE(edit.text().right(1), QString(QChar(0x200C)));
        QTest::keyClicks(&notes, "qw");
        QCOMPARE(notes.toPlainText(), QString::fromUtf8("ضص"));
        // Shortcuts keep their keys.
        QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
        // Translated like a plain letter, the key would have typed sheen and left nothing
        // selected.
        QCOMPARE(edit.selectedText(), edit.text());
    }

    // Alt+Shift (or Ctrl+Shift) pressed and released alone switches to the system's layout and back;
    // the status line says which is on, and the layout holds in the reader's other windows.
    void theChordSwitchesToTheSystemsLayoutAndBack() {
        tavorin::test::AppFixture f;
        AppWindow app(f.state, f.paths);
        QVERIFY(keymode("FA"));
        QLineEdit edit;
        // `held` is the modifier flag of `first`, already down when Shift is pressed. The release
        // of Shift completes the chord; the release of `first` must not switch a second time.
        auto chord = [&](Qt::Key first, Qt::KeyboardModifier held) {
            QTest::keyPress(&edit, first);
            QTest::keyPress(&edit, Qt::Key_Shift, held);
            QTest::keyRelease(&edit, Qt::Key_Shift, held | Qt::ShiftModifier);
            QTest::keyRelease(&edit, first);
        };
        chord(Qt::Key_Alt, Qt::AltModifier);
        QVERIFY(!persianKeyboard());
        QCOMPARE(app.statusText(), QString::fromUtf8("صفحه کليد: سيستم"));
        // Capitals and digits matter here: under the Persian layout '2' would become U+06F2 and
        // 'L' a guillemet.
        QTest::keyClicks(&edit, "LaTeX 2024");
        QCOMPARE(edit.text(), QString("LaTeX 2024"));
        QLineEdit other; // a window opened later
        QTest::keyClicks(&other, "qw");
        QCOMPARE(other.text(), QString("qw"));

        chord(Qt::Key_Control, Qt::ControlModifier);
        QVERIFY(persianKeyboard());
        QCOMPARE(app.statusText(), QString::fromUtf8("صفحه کليد: فارسي"));
        QTest::keyClicks(&other, "q");
        QCOMPARE(other.text(), QString::fromUtf8("qwض"));
        // A shortcut with Ctrl+Shift switches nothing.
        QTest::keyPress(&edit, Qt::Key_Control);
        QTest::keyPress(&edit, Qt::Key_Shift, Qt::ControlModifier);
        // Z counts as another key and spoils the chord, so the release of Shift that follows
        // switches nothing although both modifiers were pressed.
        QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyRelease(&edit, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyRelease(&edit, Qt::Key_Control, Qt::ControlModifier);
        QVERIFY(persianKeyboard());
        // Nor one that a shortcut takes before the key reaches any widget (Ctrl+Shift+T, the next theme).
        QShortcut taken(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), &edit, nullptr, nullptr,
                        Qt::WidgetShortcut);
        QSignalSpy fired(&taken, &QShortcut::activated);
        // A shortcut with widget context fires only while its widget has the focus, hence the
        // shown and active window.
        edit.show();
        edit.activateWindow();
        edit.setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&edit));
        QTest::keyPress(&edit, Qt::Key_Control);
        QTest::keyPress(&edit, Qt::Key_Shift, Qt::ControlModifier);
        QTest::keyClick(&edit, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyRelease(&edit, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyRelease(&edit, Qt::Key_Control, Qt::ControlModifier);
        // Proves that the shortcut really took the key; otherwise the unchanged layout below would
        // only repeat the case of Z.
        QCOMPARE(fired.count(), 1);
        QVERIFY(persianKeyboard());
    }

    // The system's dialogs keep the system's layout; letters the desktop types in Persian or Arabic
    // itself are left alone.
    void systemDialogsAndPersianDesktopsKeepTheirKeys() {
        QVERIFY(keymode("FA"));
        QFileDialog dialog(nullptr, "open", QString(), QString());
        // Qt's own dialog is built from widgets, so its name box can be found and typed into.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto* name = dialog.findChild<QLineEdit*>();
        QVERIFY(name);
        QTest::keyClicks(name, "abc");
        QCOMPARE(name->text(), QString("abc"));
        QLineEdit edit;
        // By its US character this key would give gaf; the event already carries an Arabic letter,
        // which has to win.
        QKeyEvent arabicTah(QEvent::KeyPress, Qt::Key_Apostrophe, Qt::NoModifier, QString::fromUtf8("ط"));
        QCoreApplication::sendEvent(&edit, &arabicTah);
        QCOMPARE(edit.text(), QString::fromUtf8("ط"));
    }

    void otherTextsChangeNothingAndNonTextsAreRefused() {
        QVERIFY(keymode("FA"));
        // An unknown text still returns true, so the result alone doesn't tell whether the layout
        // changed.
        QVERIFY(keymode("Farsi"));
        QVERIFY(persianKeyboard());
        // A number is refused before any layout is chosen, even one that `keymode` itself uses as
        // a layout identifier.
        QVERIFY(!keymode(1033));
        QVERIFY(persianKeyboard());
        QVERIFY(keymode("EN"));
        QVERIFY(!persianKeyboard());
        QLineEdit edit;
        QTest::keyClicks(&edit, "qwer");
        QCOMPARE(edit.text(), QString("qwer"));
    }
};

TAVORIN_WINDOW_TEST_MAIN(KeymodeTest)
#include "keymode_test.moc"
