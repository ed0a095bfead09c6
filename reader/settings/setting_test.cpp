// The settings window in the application window: OK and exit through the hot spots, with the font
// and colour dialogs driven as a user would.

#include "reader/helpers/hot_spot.h"
#include "reader/helpers/msgbox.h"
#include "reader/helpers/qt_text.h"
#include "reader/settings/setting.h"
#include "reader/startup/amadmain_core.h"
#include "reader/startup/window_test_support.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <fstream>

using namespace tavorin;
namespace fs = std::filesystem;

// Each test drives a real window through mouse clicks, with a fresh fixture made in init and
// removed in cleanup, so no test sees another's files or slots.
class SettingTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::AppFixture> f;
    // Becomes null by itself when the window is deleted, which is how the tests detect that it has
    // closed.
    QPointer<Setting> w;

    void open() {
        w = new Setting(f->state, f->paths);
        f->app->openModeless(w);
    }
    void click(const char* name) { QTest::mouseClick(w->hotSpot(name), Qt::LeftButton); }
    std::string settings() { return test::readBytes(f->dir.path() / "FONT/PRINTER.CFG"); }
    std::string sheet() { return test::readBytes(f->dir.path() / "html/main.css"); }

private slots:
    // The order matters: the FONT folder has to exist for start-up to write the default settings
    // file, and the slots must be filled before a settings window reads them.
    void init() {
        f = std::make_unique<test::AppFixture>();
        fs::create_directories(f->dir.path() / "FONT");
        amadmainFiles(f->paths, f->state, "1388/ 5/ 3");
        f->app = new AppWindow(f->state, f->paths);
        f->app->show();
    }
    void cleanup() {
        // The application window was given the fixture's state and paths, so it goes before the
        // fixture does.
        delete f->app;
        f.reset();
    }

    void opensWithTheSlotsShownAndHoverPicturesHidden() {
        // Set in memory before opening, since the window takes its pickers from the slots and not
        // from the file. 255 is pure red, as red is the lowest byte.
        f->state._printer[4] = "255";
        open();
        QCOMPARE(w->label("font2")->font().pointSize(), 18);
        QCOMPARE(w->label("font2")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QCOMPARE(w->label("textcolortest")->palette().color(QPalette::Window), QColor(255, 0, 0));
        QCOMPARE(w->label("font3")->palette().color(QPalette::WindowText), QColor(64, 0, 0));
        QCOMPARE(w->label("font1")->font().pointSize(), 14);
        for (const char* h : {"textfont", "textcolor", "pavarfont", "pavarcolor", "treeviewfont", "ok", "exit"}) {
            QVERIFY(w->hotSpot(h)->hover());
            QVERIFY(!w->hotSpot(h)->hover()->isVisible());
            QCOMPARE(w->hotSpot(h)->cursor().shape(), Qt::PointingHandCursor);
        }
        QCOMPARE(w->hotSpot("textfont")->toolTip(), QString::fromUtf8("انتخاب قلم متن"));
        QTest::keyClick(w, Qt::Key_Escape); // no Escape: the window stays
        // The pointer is tested first, because it would be null had Escape deleted the window.
        QVERIFY(w && w->isVisible());
    }

    void okStoresTheChosenFontAndColourIntoBothFiles() {
        open();
        const QString family = "DejaVu Sans"; // installed with a bold style
        // The handler is set up before the click, because the click opens a modal dialog and does
        // not return until that dialog is closed. The other dialog steps keep the same order.
        test::whenModal<QFontDialog>([&](QFontDialog* d) {
            QFont font(family, 14);
            font.setBold(true);
            d->setCurrentFont(font);
            d->accept();
        });
        click("textfont");
        test::whenModal<QColorDialog>([](QColorDialog* d) {
            QCOMPARE(d->currentColor(), colourOf(kColourHotSpotBack)); // the hot spot's own colour
            // Blue is the third byte of a colour number, so slot 5 becomes 255 * 65536 = 16711680,
            // the text expected in memory and in the file.
            d->setCurrentColor(QColor(0, 0, 255));
            d->accept();
        });
        click("textcolor");
        QCOMPARE(w->label("font2")->font().pointSize(), 14);
        QVERIFY(w->label("font2")->font().bold());
        QCOMPARE(w->label("textcolortest")->palette().color(QPalette::Window), QColor(0, 0, 255));
        // the footnote font's dialog cancelled: nothing changes
        test::whenModal<QFontDialog>([](QFontDialog* d) { d->reject(); });
        click("pavarfont");
        click("ok");
        // Waits with the event loop running until the window has been deleted; only then are the
        // stored results compared.
        QTRY_VERIFY(!w);
        const std::string text = fromQ(family) + ",14,B";
        QCOMPARE(f->state._printer[3], text);
        QCOMPARE(f->state._printer[4], std::string("16711680"));
        QCOMPARE(settings(), "B Lotus,14,N\r\n0\r\n12702173\r\n" + text + "\r\n16711680\r\n16777215\r\nTahoma,12,N\r\n64\r\n");
        QVERIFY(sheet().find("font-family:" + fromQ(family) + ";\r\n   font-size:14px;") != std::string::npos);
        QVERIFY(sheet().find("color:RGB(0,0,255);") != std::string::npos);
    }

    // A colour is accepted in the dialog and the window is then left by exit. The slots and both
    // files must equal the copies taken before it opened.
    void exitDropsTheChoices() {
        const std::string before = settings(), sheetBefore = sheet();
        const auto before8 = f->state._printer;
        open();
        test::whenModal<QColorDialog>([](QColorDialog* d) {
            d->setCurrentColor(QColor(0, 255, 0));
            d->accept();
        });
        click("pavarcolor");
        click("exit");
        QTRY_VERIFY(!w);
        QCOMPARE(f->state._printer, before8);
        QCOMPARE(settings(), before);
        QCOMPARE(sheet(), sheetBefore);
    }

    void aFailedWriteIsShownAndTheWindowCloses() {
        fs::remove_all(f->dir.path() / "FONT");
        // The temporary stream closes at the end of this statement, so the plain file is complete
        // before the window opens. It stands where the settings folder belongs and makes that
        // write fail.
        std::ofstream(f->dir.path() / "FONT") << "a file";
        open();
        QString shown;
        test::whenModal<MsgBoxWindow>([&](MsgBoxWindow* box) {
            shown = box->textArea()->text();
            box->buttons().front()->click();
        });
        click("ok");
        // The window closes even though one file was not written; the message does not hold it
        // open.
        QTRY_VERIFY(!w);
        QCOMPARE(shown, QString::fromUtf8("سيستم قادر به ايجاد فايل printer.cfg در شاخه font نمي باشد"));
    }
};

TAVORIN_WINDOW_TEST_MAIN(SettingTest)
#include "setting_test.moc"
