/*
 * Tests msgbox() by opening the real modal window and working it as a user would. Since msgbox()
 * returns only when its box is closed, each test first registers a callback through whenModal; the
 * callback inspects the open box and presses a button, and the test then compares the returned
 * code. Most cases go through drive(), which does this in one call. The box takes its icon from a
 * scratch folder that initTestCase fills, so that setup must come before any box with a picture.
 */
#include "reader/helpers/msgbox.h"

#include "reader/helpers/qt_text.h"
#include "reader/helpers/window_test_support.h"
#include "reader/platform/paths.h"
#include "reader/platform/test_support.h"

#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTextLayout>
#include <QTimer>
#include <functional>

using namespace tavorin;

namespace {
QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Opens a box with call(), lets inspect() look at it and press its keys, then clicks button `click`
// (1-based); returns msgbox's result.
int drive(const std::function<int()>& call, const std::function<void(MsgBoxWindow*)>& inspect, int click) {
    // Stays false when no MsgBoxWindow opened, so the result becomes -1, which none of the
    // expected codes equals.
    bool seen = false;
    // Registered before call(), because call() blocks in the modal box and nothing after it runs
    // until the box closes.
    tavorin::test::whenModal<MsgBoxWindow>([&](MsgBoxWindow* box) {
        seen = true;
        inspect(box);
        // A failed QCOMPARE in inspect() only leaves inspect(), so this click still comes and
        // closes the box; otherwise call() would not return.
        QTest::mouseClick(box->buttons().at(click - 1), Qt::LeftButton);
    });
    const int r = call();
    return seen ? r : -1;
}

QStringList captions(MsgBoxWindow* box) {
    QStringList out;
    for (auto* b : box->buttons())
        out << b->text();
    return out;
}
} // namespace

class MsgBoxTest : public QObject {
    Q_OBJECT
    tavorin::test::ScratchDir dir;
    // Declared after dir because its initializer reads dir.path(): members are built in the order
    // of their declaration.
    PathResolver paths{dir.path()};

private slots:
    void initTestCase() {
        std::filesystem::create_directories(dir.path() / "images");
        QImage icon(32, 32, QImage::Format_RGB32);
        icon.fill(Qt::yellow);
        // The 32x32 size is what the exclamation test compares the shown pixmap with.
        QVERIFY(icon.save(QString::fromStdString((dir.path() / "images" / "excl_xp.bmp").string()), "BMP"));
        setMsgBoxPictures(&paths);
        paths.setSearchPath({"images"});
        // QFontInfo reports the font really in use, which may differ from the one asked for; the
        // measured heights depend on it.
        qInfo() << "measured with" << QFontInfo(msgboxTextFont()).family()
                << QFontInfo(msgboxTextFont()).pointSize() << "and" << QFontInfo(msgboxCaptionFont()).family()
                << QFontInfo(msgboxCaptionFont()).pointSize();
    }

    void noArguments() {
        const int r = drive([] { return msgbox(); },
                            [](MsgBoxWindow* box) {
                                // The title without a caption is one blank, not an empty string.
                                QCOMPARE(box->windowTitle(), QString(" "));
                                QCOMPARE(box->textArea()->text(), u("كهرناد"));
                                QCOMPARE(captions(box), QStringList{u("تائيد")});
                                QVERIFY(!box->iconArea()->isVisible());
                                QCOMPARE(box->layoutDirection(), Qt::RightToLeft);
                                QVERIFY(box->isModal());
                                QVERIFY(box->windowFlags() & Qt::WindowStaysOnTopHint);
                                QVERIFY(!(box->windowFlags() & Qt::WindowCloseButtonHint));
                            },
                            1);
        QCOMPARE(r, 1);
    }

    // 308 is 256 + 48 + 4: second button as default, exclamation picture, yes and no.
    void yesNoWithExclamationAndSecondDefault() {
        for (int click : {1, 2}) {
            const int r = drive([] { return msgbox(u("پرسش"), 308, u("عنوان")); },
                                [](MsgBoxWindow* box) {
                                    QCOMPARE(box->windowTitle(), u("عنوان"));
                                    QCOMPARE(captions(box), (QStringList{u("بلي"), u("خير")}));
                                    QVERIFY(box->iconArea()->isVisible());
                                    QVERIFY(box->iconArea()->pixmap().size() == QSize(32, 32));
                                    // Focus arrives through the event loop after the box is shown,
                                    // so the check retries instead of comparing once.
                                    QTRY_COMPARE(QApplication::focusWidget(), box->buttons()[1]);
                                    // Escape does not close the box.
                                    QTest::keyClick(box, Qt::Key_Escape);
                                    QVERIFY(box->isVisible());
                                },
                                click);
            // The result is the button's code, not its position: the first button gives 6, the
            // second 7.
            QCOMPARE(r, click == 1 ? 6 : 7);
        }
    }

    // The same position gives different codes in different sets: the second button returns 2 for
    // type 1 but 7 for type 4.
    void buttonCodesFollowTheirPlaceInTheSet() {
        QCOMPARE(drive([] { return msgbox(u("x"), 2); },
                       [](MsgBoxWindow* box) {
                           QCOMPARE(captions(box), (QStringList{u("خروج"), u("دوباره"), u("انصراف")}));
                       },
                       3),
                 5);
        QCOMPARE(drive([] { return msgbox(u("x"), 1); }, [](MsgBoxWindow*) {}, 2), 2);
        // Own captions replace the texts only; the second button still returns 7.
        QCOMPARE(drive([] { return msgbox(u("x"), 4, QString(), "Go", "Stay"); },
                       [](MsgBoxWindow* box) {
                           QCOMPARE(captions(box), (QStringList{"Go", "Stay"}));
                       },
                       2),
                 7);
        // 512 with one button: the only button is the default.
        QCOMPARE(
            drive([] { return msgbox(u("x"), 512); },
                  [](MsgBoxWindow* box) { QTRY_COMPARE(QApplication::focusWidget(), box->buttons()[0]); }, 1),
            1);
    }

    // Enter presses the button that has the focus, as Tab left it: not the default button.
    void enterPressesTheFocusedButton() {
        // Works without drive(), whose mouse click would close the box itself; here the Return key
        // alone must do it. With tabs 0 the first button answers 6, with tabs 1 the second answers
        // 7.
        for (int tabs : {0, 1}) {
            int r = -1;
            tavorin::test::whenModal<MsgBoxWindow>([&](MsgBoxWindow* box) {
                QTRY_COMPARE(QApplication::focusWidget(), box->buttons()[0]);
                for (int i = 0; i < tabs; ++i)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QTRY_COMPARE(QApplication::focusWidget(), box->buttons()[tabs]);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            });
            r = msgbox(u("x"), 4);
            QCOMPARE(r, tabs == 0 ? 6 : 7);
        }
    }

    // A string as second argument is taken as the title, and the box keeps its single button.
    void captionInTheTypesPlace() {
        QCOMPARE(drive([] { return msgbox(u("متن"), u("عنوان")); },
                       [](MsgBoxWindow* box) {
                           QCOMPARE(box->windowTitle(), u("عنوان"));
                           QCOMPARE(box->buttons().size(), size_t(1));
                       },
                       1),
                 1);
    }

    // The caller's text and title are both replaced, so "x" and "c" must not appear.
    void invalidTypes() {
        for (int type : {6, 100, -1})
            drive([type] { return msgbox(u("x"), type, u("c")); },
                  [](MsgBoxWindow* box) {
                      QCOMPARE(box->windowTitle(), u("اشكال"));
                      QCOMPARE(box->textArea()->text(), u("شركت كهرناد"));
                      QCOMPARE(captions(box), QStringList{u("تائيد")});
                  },
                  1);
    }

    void heightFollowsTheLines() {
        int one = 0, three = 0, lineHeight = QFontMetrics(msgboxTextFont()).height();
        drive([] { return msgbox(u("a")); }, [&](MsgBoxWindow* box) { one = box->height(); }, 1);
        // Three lines: a, an empty one and b. The closing line break adds none, so the box grows
        // by exactly two line heights.
        drive([] { return msgbox(u("a\r\n\r\nb\r\n")); }, [&](MsgBoxWindow* box) { three = box->height(); },
              1);
        QCOMPARE(three - one, 2 * lineHeight);
    }

    // A path in a message reads left to right inside the right-to-left text, its leading slash on the
    // left, also with a folder of Persian name inside it.
    void aPathKeepsItsOwnDirection() {
        const auto check = [](const std::filesystem::path& path, const QString& first, const QString& last) {
            drive([&] { return msgbox(u("فايل زير نوشته نشد") + "\r" + pathInMessage(path), 16); },
                  [&](MsgBoxWindow* box) {
                      // The message was passed with a carriage return, but the box holds line
                      // feeds; the last line is the path.
                      const QString shown = box->textArea()->text().split('\n').back();
                      // Lays the path out again in the box's font and right-to-left direction, to
                      // learn where its characters land on screen.
                      QTextLayout layout(shown, box->textArea()->font());
                      QTextOption option;
                      option.setTextDirection(Qt::RightToLeft);
                      layout.setTextOption(option);
                      layout.beginLayout();
                      const QTextLine line = layout.createLine();
                      layout.endLayout();
                      const auto x = [&](const QString& part) {
                          // The horizontal place of the part's first character, so a smaller value
                          // stands further left.
                          return line.cursorToX(int(shown.indexOf(part)));
                      };
                      QVERIFY2(x(first) < x(last), qPrintable(shown));
                  },
                  1);
        };
        check("/a/b/FAIL.TXT", "/a/", "FAIL");
        // Built from UTF-16, so the Persian folder name does not depend on the platform's narrow
        // encoding.
        check(std::filesystem::path(u("/home/علي/notes/FAIL.TXT").toStdU16String()), "/home", "notes");
    }

    // Withdraws the pointer to paths before the test object, which owns it, is destroyed.
    void cleanupTestCase() { setMsgBoxPictures(nullptr); }
};

// The moc output is included below because a Q_OBJECT class defined in a .cpp file needs it in the
// same translation unit.
TAVORIN_WINDOW_TEST_MAIN(MsgBoxTest)
#include "msgbox_test.moc"
