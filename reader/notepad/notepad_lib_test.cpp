// The notepad in the application window: Clear, Close with and without edits, the kept passages, Save
// and Open through the dialogs (driven as a user would), the office suite and the failures.

#include "reader/helpers/cp1256.h"
#include "reader/helpers/hot_spot.h"
#include "reader/helpers/m2sh.h"
#include "reader/helpers/msgbox.h"
#include "reader/helpers/qt_text.h"
#include "reader/helpers/text_box.h"
#include "reader/notepad/notepad_lib.h"
#include "reader/notepad/notepad_lib_core.h"
#include "reader/notepad/office.h"
#include "reader/notepad/text_window.h"
#include "reader/platform/programs.h"
#include "reader/startup/trap.h"
#include "reader/startup/window_test_support.h"

#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

using namespace tavorin;
namespace fs = std::filesystem;

namespace {

// fishtext and saved text files hold cp1256 bytes, so expected values for them go through here;
// what the widgets show is compared with ui() instead.
std::string fa(const char* utf8) {
    return cp1256::fromUtf8(utf8);
}

// One program start the reader asked for, recorded instead of carried out.
struct Start {
    std::string program;
    std::vector<std::string> args;
};

} // namespace

class NotepadTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::AppFixture> f;
    // Becomes null when the notepad is destroyed; the tests of ExitFull wait for exactly that.
    QPointer<NotepadLib> w;
    std::vector<Start> started;

    void open() {
        w = new NotepadLib(f->state, f->paths);
        f->app->openModeless(w);
    }
    void click(const char* name) { QTest::mouseClick(w->hotSpot(name), Qt::LeftButton); }
    // The file dialog shows; the test checks it and chooses the file (empty: cancel).
    void choose(const fs::path& file, std::function<void(QFileDialog*)> check = {}) {
        test::whenModal<QFileDialog>([file, check](QFileDialog* d) {
            if (check) check(d);
            if (file.empty()) return d->reject();
            d->selectFile(QString::fromStdString(file.string()));
            static_cast<QDialog*>(d)->accept(); // the dialog's own accept, as its button does
        });
    }
    // Saves the notes as the file (in the scratch folder) with PATH set to path meanwhile; the text of
    // the message box that the save shows (at once or a moment later), empty when none shows.
    QString saveAlong(const std::string& path, const char* file) {
        const QByteArray before = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(path));
        QString shown;
        answerBox(&shown);
        choose(f->dir.path() / file);
        click("save");
        qputenv("PATH", before);
        static_cast<void>(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 5000));
        return shown;
    }
    // The message box shows; its text is kept and it is answered.
    void answerBox(QString* text) {
        test::whenModal<MsgBoxWindow>([text](MsgBoxWindow* box) {
            *text = box->textArea()->text();
            box->buttons().front()->click();
        });
    }

private slots:
    // Qt Test runs this once before the first test, while init and cleanup run around each one.
    void initTestCase() { installTrap(); }
    void init() {
        f = std::make_unique<test::AppFixture>();
        f->app = new AppWindow(f->state, f->paths);
        f->app->show();
        started.clear();
        // Returning true reports a successful start, so the reader goes on as if the program ran.
        setProgramStarter([this](const std::string& p, const std::vector<std::string>& a) {
            started.push_back({p, a});
            return true;
        });
    }
    // Runs after failed tests too. The starter goes first because it captures this object, and the
    // window goes before the fixture whose state and paths it was given.
    void cleanup() {
        setProgramStarter(nullptr);
        delete f->app;
        f.reset();
    }

    void clearAndCloseKeepEveryPassage() {
        f->state.fishtext = fa("گذرگاه اول\r---------------------------\r");
        open();
        QCOMPARE(w->edit1()->toPlainText(), ui("گذرگاه اول\n---------------------------\n"));
        QCOMPARE(w->edit1()->layoutDirection(), Qt::RightToLeft);
        QVERIFY(!w->hotSpot("save")->hover()->isVisible());
        f->state.fishtext += "p1\r"; // the browser copies a passage meanwhile
        click("ExitFull");           // unedited: nothing is dropped
        // The notepad is destroyed through the event loop after the click, so the test waits for
        // it instead of checking at once.
        QTRY_VERIFY(!w);
        QCOMPARE(f->state.fishtext, fa("گذرگاه اول\r---------------------------\r") + "p1\r");

        open();
        w->edit1()->setPlainText(ui("ويرايش شده"));
        f->state.fishtext += "p2\r";
        QTest::keyClick(w->edit1(), Qt::Key_Escape); // no Escape
        QVERIFY(w);
        click("ExitFull");
        QTRY_VERIFY(!w);
        // The edited text has no line break at its end, and none is put in between: the passage
        // follows directly.
        QCOMPARE(f->state.fishtext, fa("ويرايش شده") + "p2\r");

        open();
        click("clear");
        QCOMPARE(w->edit1()->toPlainText(), QString());
        // Clear empties the shared buffer at once, without waiting for Close.
        QCOMPARE(f->state.fishtext, std::string());
    }

    // Every line reads from the right edge, also one that opens with a neutral character or Latin text.
    void linesStandAtTheRightEdge() {
        // Three short lines: one of neutral characters only, one with neutral characters before
        // Latin letters, and one in Arabic script.
        f->state.fishtext = fa("---\r(1) ") + "abc\r" + fa("سورة الفاتحة");
        open();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Only the viewport is grabbed, so the frame of the box cannot be mistaken for ink.
        const QImage shot = w->edit1()->viewport()->grab().toImage();
        const QRgb paper = shot.pixel(2, 2);
        int leftmostInk = shot.width();
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) < qGray(paper) - 80) leftmostInk = std::min(leftmostInk, x);
        QVERIFY2(leftmostInk > shot.width() / 2, qPrintable(QString("ink from x=%1").arg(leftmostInk)));
    }

    // Vowelled lines keep clear of each other: the marks above one line and below the other never
    // touch (four lines show four times the bands of ink of one), in the box's own font and in the
    // other faces a system may give it, small and large.
    void vowelledLinesNeverTouch() {
        const QString verse = ui("لِلَّهِ رَبِّ الْعَالَمِينَ حَقٌّ عَظِيمٍ");
        open();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const auto bands = [this](const QString& text) {
            w->edit1()->setPlainText(text);
            return test::inkBands(w->edit1()->viewport()->grab().toImage());
        };
        for (const auto& [family, points] : std::vector<std::pair<QString, int>>{
                 {QString(), 0}, {"DejaVu Sans", 9}, {"DejaVu Sans", 28}, {"Amiri", 9}, {"Amiri", 20}}) {
            if (points) w->edit1()->setFont(QFont(family, points));
            const int one = bands(verse);
            QVERIFY(one > 0);
            QCOMPARE(bands(QStringList(4, verse).join('\n')), 4 * one);
        }
    }

    void eachRequestOpensItsOwnNotepad() {
        f->state.fishtext = "one";
        open();
        QPointer<NotepadLib> first = w;
        f->state.fishtext += " two";
        open();
        QVERIFY(first && w && first != w);
        QCOMPARE(first->edit1()->toPlainText(), QString("one"));
        QCOMPARE(w->edit1()->toPlainText(), QString("one two"));
        // The source line is one choice: both notepads show it as the last one set it.
        const bool on = !first->sourceLine()->isChecked();
        first->sourceLine()->click();
        QCOMPARE(w->sourceLine()->isChecked(), on);
        w->sourceLine()->click();
        QCOMPARE(first->sourceLine()->isChecked(), !on);
    }

    void printFillsTheTextToPrint() {
        int opened = 0;
        // Replaces the print window with a counter, so the test sees the request without a window
        // opening.
        NotepadLib::printWindowOpener() = [&] { ++opened; };
        f->state.fishtext = "kept";
        open();
        w->edit1()->setPlainText(ui("چاپ كن"));
        click("printer");
        QCOMPARE(opened, 1);
        QCOMPARE(f->state.tetr_pr, fa("يادداشت"));
        QCOMPARE(f->state.matn_pr, fa("چاپ كن"));
        // Printing takes the edited box into matn_pr and leaves the shared buffer as it was.
        QCOMPARE(f->state.fishtext, std::string("kept"));
    }

    void saveAsTextThroughTheDialog() {
        f->state.fishtext = fa("سطر يك\r\nسطر دو");
        open();
        const fs::path file = f->dir.path() / "Notes" / "day.txt";
        fs::create_directories(file.parent_path());
        QString name, label;
        QStringList filters;
        // The dialog's values are copied out while it is open and checked after the click.
        choose(file, [&](QFileDialog* d) {
            name = d->selectedFiles().value(0);
            label = d->labelText(QFileDialog::FileName);
            filters = d->nameFilters();
        });
        click("save");
        QVERIFY(name.endsWith("/" + QString::fromStdString(defaultNotesName(m2shToday()))) ||
                name.endsWith("/" + QString::fromStdString(defaultNotesName(m2shToday())) + ".txt"));
        QCOMPARE(label, ui("نام فايل"));
        QCOMPARE(filters.size(), 4);
        QVERIFY(filters[0].startsWith("txt") && filters[3].startsWith("htm"));
        // Only the file name is put in capitals; the folder keeps the spelling it has on disk.
        const fs::path saved = f->dir.path() / "Notes" / "DAY.TXT";
        QCOMPARE(test::readBytes(saved), fa("سطر يك\r\nسطر دو"));
        // no fish\notepad.exe: the reader's own text window shows the file
        auto* text = qobject_cast<TextWindow*>(f->app->activeForm());
        QVERIFY(text);
        QCOMPARE(text->edit()->toPlainText(), ui("سطر يك\nسطر دو"));
        text->edit()->setPlainText(ui("سطر يك\nسطر دو\nسه"));
        QVERIFY(text->save());
        // The third line was added with a bare line feed in the box and reaches the file as CR LF.
        QCOMPARE(test::readBytes(saved), fa("سطر يك\r\nسطر دو\r\nسه"));
        QCOMPARE(f->app->statusText(), QString());

        // with an executable fish\NOTEPAD.EXE it is started with the saved file
        const fs::path program = f->dir.write("fish/NOTEPAD.EXE", "#!/bin/sh\n");
        fs::permissions(program, fs::perms::owner_all);
        choose(file);
        click("save");
        // A count of one also shows that the first save started no program.
        QCOMPARE(started.size(), size_t(1));
        QCOMPARE(started[0].program, program.string());
        QCOMPARE(started[0].args, std::vector<std::string>{saved.string()});
    }

    // The text window is a whole window of its own over the notepad (nothing of the notepad shows
    // through it), and its close asks before edits are lost: cancel keeps it, save writes them,
    // discard leaves the file as it was.
    void theTextWindowAsksBeforeEditsAreLost() {
        open();
        const fs::path file = f->dir.write("NOTES.TXT", "one");
        const auto openText = [&] {
            openTextWindow(file);
            return QPointer<TextWindow>(qobject_cast<TextWindow*>(f->app->activeForm()));
        };
        QPointer<TextWindow> text = openText();
        QVERIFY(text);
        QVERIFY(QTest::qWaitForWindowExposed(f->app));
        const QImage shot = f->app->grab().toImage();
        const QRect r = text->geometry();
        for (const QPoint p :
             {r.topLeft() + QPoint(3, r.height() / 2), r.topRight() + QPoint(-3, r.height() / 2),
              r.bottomLeft() + QPoint(r.width() / 2, -3)})
            QCOMPARE(shot.pixel(p), text->grab().toImage().pixel(text->mapFrom(f->app, p)));

        const auto closeAnswering = [&](int button) {
            QStringList buttons;
            test::whenModal<MsgBoxWindow>([&](MsgBoxWindow* box) {
                for (auto* b : box->buttons())
                    buttons << b->text();
                box->buttons().at(size_t(button))->click();
            });
            text->findChild<QPushButton*>("close")->click();
            return buttons;
        };
        text->edit()->setPlainText("two");
        QCOMPARE(closeAnswering(2), (QStringList{ui("ذخيره"), ui("ذخيره نشود"), ui("انصراف")}));
        QVERIFY(text && text->isVisible());
        closeAnswering(1);
        QTRY_VERIFY(text.isNull());
        QCOMPARE(test::readBytes(file), std::string("one"));
        text = openText();
        text->edit()->setPlainText("three");
        closeAnswering(0);
        QTRY_VERIFY(text.isNull());
        QCOMPARE(test::readBytes(file), std::string("three"));
        text = openText();
        text->findChild<QPushButton*>("close")->click(); // unedited: no question
        QTRY_VERIFY(text.isNull());
    }

    // A passage of the Uthmani Quran keeps every character: the box shows them, an edit keeps them,
    // and the .TXT and .HTM files hold the references the texts hold.
    void uthmaniPassagesKeepEveryCharacter() {
        auto held = [](const char* utf8) { return cp1256::fromUtf8(utf8, cp1256::Unmapped::Reference); };
        const std::string passage = held("ذَٰلِكَ ٱلۡكِتَٰبُ\r---------------------------\r");
        f->state.fishtext = passage;
        open();
        QCOMPARE(w->edit1()->toPlainText(), QString::fromUtf8("ذَٰلِكَ ٱلۡكِتَٰبُ\n---------------------------\n"));
        w->edit1()->setPlainText(w->edit1()->toPlainText() + QString::fromUtf8("إِبۡرَٰهِيمَ"));
        choose(f->dir.path() / "q.txt");
        click("save");
        QCOMPARE(test::readBytes(f->dir.path() / "Q.TXT"), passage + held("إِبۡرَٰهِيمَ"));
        choose(f->dir.path() / "q.htm");
        click("save");
        QCOMPARE(test::readBytes(f->dir.path() / "Q.HTM"), notesHtml(passage + held("إِبۡرَٰهِيمَ")));
    }

    void saveAsWebPageOpensTheBrowser() {
        f->state.fishtext = "a\rb";
        open();
        choose(f->dir.path() / "n.htm");
        click("save");
        QCOMPARE(test::readBytes(f->dir.path() / "N.HTM"), notesHtml("a\rb"));
        QCOMPARE(started.size(), size_t(1));
        QCOMPARE(started[0].program, std::string("xdg-open"));
        QCOMPARE(started[0].args, std::vector<std::string>{(f->dir.path() / "N.HTM").string()});

        // A desktop with no program for web pages: its opener fails, and the user is told.
        setProgramStarter(nullptr);
        const fs::path opener = f->dir.write("bin/xdg-open", "#!/bin/sh\nexit 3\n");
        fs::permissions(opener, fs::perms::owner_all);
        const std::string path = qgetenv("PATH").toStdString();
        QCOMPARE(saveAlong(opener.parent_path().string() + ":" + path, "n.htm"),
                 ui("بر روي سيستم شما نرم افزاري براي نمايش صفحات وب نصب نشده است"));
    }

    void refusalsAndAFailedSaveAreShown() {
        f->state.fishtext = " \r\n\t";
        open();
        click("save"); // blanks only: no dialog
        QCOMPARE(f->app->statusText(), ui("متن يادداشت خالي مي باشد"));
        w->edit1()->setPlainText("notes");
        // An empty path makes the handler reject the dialog, as Cancel does.
        choose({});
        click("save");
        QCOMPARE(f->app->statusText(), ui("صرفنظر شد"));
        // the name is taken by a folder: the save fails, is reported, and the notes stay
        fs::create_directories(f->dir.path() / "BUSY.TXT");
        QString shown;
        // One click brings up both windows, the file dialog and then the error box, so both
        // handlers are set beforehand.
        answerBox(&shown);
        choose(f->dir.path() / "busy.txt");
        click("save");
        // The message has to name the upper-cased path, the one the save really tried.
        QVERIFY(shown.contains(QString::fromStdString((f->dir.path() / "BUSY.TXT").string())));
        QCOMPARE(w->edit1()->toPlainText(), QString("notes"));
        QVERIFY(fs::is_directory(f->dir.path() / "BUSY.TXT"));
    }

    void openReplacesTheNotesAtOnce() {
        f->dir.write("page.html", "<html><body><b>bold</b>&nbsp;text</body></html>");
        f->dir.write("plain.TXT", fa("متن\r\nفايل"));
        f->state.fishtext = "old";
        open();
        choose(f->dir.path() / "page.html");
        click("open");
        QCOMPARE(w->edit1()->toPlainText(), QString("bold text"));
        // The buffer changes with Open itself; the notepad has not been closed yet. The tags are
        // gone and the &nbsp; has become an ordinary blank.
        QCOMPARE(f->state.fishtext, std::string("bold text"));
        choose(f->dir.path() / "plain.TXT", [](QFileDialog* d) {
            QCOMPARE(d->labelText(QFileDialog::Accept), ui("انتخاب"));
            // One type fewer than in the save dialog, which also offers xls.
            QCOMPARE(d->nameFilters().size(), 3);
        });
        click("open");
        // The box shows line feeds only, but the buffer keeps the file's CR LF.
        QCOMPARE(f->state.fishtext, fa("متن\r\nفايل"));
        choose({});
        click("open");
        QCOMPARE(f->app->statusText(), ui("صرفنظر شد"));
        QCOMPARE(f->state.fishtext, fa("متن\r\nفايل"));
    }

    // The real LibreOffice: a .doc saved, shown in Writer (the start request), opened again.
    void documentSavedAndOpenedThroughTheOfficeSuite() {
        if (!findOfficeSuite()) QSKIP("LibreOffice (soffice) is installed by scripts/install-deps");
        const std::string notes = fa("بسم الله\r\nسطر دوم، \"نقل\"; پايان");
        f->state.fishtext = notes;
        open();
        choose(f->dir.path() / "notes.doc");
        click("save");
        const fs::path doc = f->dir.path() / "NOTES.DOC";
        QVERIFY(fs::file_size(doc) > 0);
        QCOMPARE(started.size(), size_t(1));
        QCOMPARE(started[0].args, (std::vector<std::string>{"--writer", doc.string()}));
        // Emptied first, so that the text found later can only come from the document.
        click("clear");
        choose(doc);
        click("open");
        // Compared line by line, so the kind of line break and a break at the very end may differ
        // after the round trip.
        QCOMPARE(notesLines(f->state.fishtext), notesLines(notes));
        QCOMPARE(notesLines(fromQ(QApplication::clipboard()->text())), notesLines(notes));
        QCOMPARE(notesLines(w->boxText()), notesLines(notes));
    }

    void withoutTheOfficeSuiteNothingIsWritten() {
        f->state.fishtext = "notes";
        open();
        QCOMPARE(saveAlong(f->dir.path(), "n.xls"),
                 ui("بر روي سيستم شما نرم افزار اکسل از مجموعه آفيس نصب نشده است"));
        QVERIFY(!fs::exists(f->dir.path() / "N.XLS"));
        const std::string log = test::readBytes(f->dir.path() / "FONT" / "ERROR.MSG");
        QVERIFY(log.find(" P: SAVE.CLICK E:  1426 ") != std::string::npos);
        QCOMPARE(saveAlong(f->dir.path(), "n.doc"),
                 ui("بر روي سيستم شما نرم افزار ورد از مجموعه آفيس نصب نشده است"));
        QVERIFY(!fs::exists(f->dir.path() / "N.DOC"));
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included after it.
TAVORIN_WINDOW_TEST_MAIN(NotepadTest)
#include "notepad_lib_test.moc"
