#include "reader/startup/keymode.h"

#include "reader/startup/window_test_support.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace tavorin;

class KeymodeTest : public QObject {
    Q_OBJECT
private slots:
    void persianLayoutInTextBoxesWhileFa() {
        QLineEdit edit;
        QPlainTextEdit notes;
        QVERIFY(keymode("fa"));
        QVERIFY(persianKeyboard());
        QTest::keyClicks(&edit, "qwer");
        QCOMPARE(edit.text(), QString::fromUtf8("ضصثق"));
        QTest::keyClick(&edit, Qt::Key_Space, Qt::ShiftModifier);
        QCOMPARE(edit.text().right(1), QString(QChar(0x200C)));
        QTest::keyClicks(&notes, "qw");
        QCOMPARE(notes.toPlainText(), QString::fromUtf8("ضص"));
        // Shortcuts keep their keys.
        QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(edit.selectedText(), edit.text());
    }

    void otherTextsChangeNothingAndNonTextsAreRefused() {
        QVERIFY(keymode("FA"));
        QVERIFY(keymode("Farsi"));
        QVERIFY(persianKeyboard());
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
