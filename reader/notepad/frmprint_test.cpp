// The report renderer's pages, and the print window on a private printing server: printers, trays,
// the range fields, Print of a Persian note to a queue and both previews.

#include "reader/helpers/cp1256.h"
#include "reader/helpers/msgbox.h"
#include "reader/helpers/qt_text.h"
#include "reader/notepad/cups_test_support.h"
#include "reader/notepad/frmprint.h"
#include "reader/notepad/report.h"
#include "reader/platform/files.h"
#include "reader/platform/paths.h"
#include "reader/startup/trap.h"
#include "reader/startup/window_test_support.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>

#include <sys/socket.h>
#include <sys/un.h>

using namespace tavorin;
namespace fs = std::filesystem;

namespace {

// The small A5 sheet with 15 mm margins leaves 118 by 180 mm for text, so the 100-line notes used
// below spread over at least three pages, which the range 2 to 3 needs. The same text is parsed
// directly by the renderer tests and written to the folder as NOTEPAD2.rpt for the window tests.
const char* kDefinition = "format=tavorin-report 1\r\nname=NOTEPAD2\r\npage.size=A5\r\n"
                          "page.margins.mm=15,15,15,15\r\ndirection=rtl\r\ntitle.field=tetr_pr\r\n"
                          "title.font=DejaVu Sans,14,B\r\ntitle.align=center\r\ntitle.rule=1\r\n"
                          "text.field=matn_pr\r\ntext.font=DejaVu Sans,12,N\r\ntext.align=justify\r\n"
                          "footer.pagenumber=center\r\nfooter.font=DejaVu Sans,9,N\r\n";

// A note of n lines, each with its own number: "سطر N از يادداشت".
std::string note(int lines) {
    // The text is built in code page 1256, as the shared state holds notes, and each line ends in
    // a lone carriage return. The plain digits let lineNumbers tell later which lines landed on
    // which page.
    std::string text;
    for (int i = 1; i <= lines; ++i)
        text +=
            cp1256::fromUtf8("سطر ") + std::to_string(i) + cp1256::fromUtf8(" از يادداشت بسم الله") + "\r";
    return text;
}

// The text of a PDF's pages, one string a page (pdftotext).
std::vector<std::string> pdfPages(const fs::path& pdf) {
    // The text file goes beside the PDF, so all.pdf gives all.pdf.txt. If it can't be read the
    // text counts as empty and the result has no pages, so a failed conversion shows up as a wrong
    // page count.
    const fs::path txt = pdf.string() + ".txt";
    runProgram("/usr/bin/pdftotext", {"-enc", "UTF-8", pdf.string(), txt.string()}, std::chrono::seconds(20));
    // Shaped letters back to the letters themselves, and without the direction marks around runs.
    QString text =
        QString::fromStdString(readRegularFile(txt).value_or("")).normalized(QString::NormalizationForm_KC);
    text.remove(QRegularExpression("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
    // Runs of blanks become one, so that a search for a phrase with single blanks matches however
    // wide the spacing of a justified line came out.
    text.replace(QRegularExpression(" +"), " ");
    const std::string all = text.toStdString();
    std::vector<std::string> pages;
    size_t start = 0;
    // pdftotext ends each page, the last one included, with a form feed, so a page is what lies
    // before one: "A\fB\f" gives A and B, and nothing is added for the empty rest.
    for (size_t ff = all.find('\f'); ff != std::string::npos; ff = all.find('\f', start)) {
        pages.push_back(all.substr(start, ff - start));
        start = ff + 1;
    }
    return pages;
}

// The line numbers that a page's text holds, in the order it holds them.
std::vector<int> lineNumbers(const std::string& page) {
    std::vector<int> out;
    const std::string word = "سطر ";
    for (size_t at = page.find(word); at != std::string::npos; at = page.find(word, at + 1))
        out.push_back(std::atoi(page.c_str() + at + word.size()));
    return out;
}

// A server that takes connections and never answers.
struct SilentServer {
    // Nothing here calls accept: the system itself completes a connection and queues it, up to the
    // backlog given to listen, so a client connects successfully and then waits for a reply that
    // doesn't come.
    int fd = -1;
    fs::path path;
    explicit SilentServer(fs::path p) : path(std::move(p)) {
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // The address starts zeroed and strncpy copies at most one byte less than the field holds,
        // so the path stays terminated.
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 16);
    }
    ~SilentServer() { ::close(fd); }
};

} // namespace

// One printing server serves the whole class, while a fresh application fixture is made for each
// test. Qt Test runs the private slots in the order they are declared, so a test that alters the
// server or its queues has to put them back for those after it.
class FrmprintTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::PrivateCups> cups;
    std::unique_ptr<test::AppFixture> f;

    // Runs act on the print window once it shows (it is modal), then closes it with Escape.
    void withWindow(std::function<void(frmprint*)> act) {
        // openFrmprint blocks in the window's own event loop, so the work is queued before the
        // call: the zero timer fires once events run, and a 20 ms poll then waits until the active
        // form is the print window. The captured locals stay valid because this function doesn't
        // return before openFrmprint does.
        bool done = false;
        QTimer::singleShot(0, [&] {
            auto* timer = new QTimer;
            connect(timer, &QTimer::timeout, [&, timer] {
                auto* w = qobject_cast<frmprint*>(f->app->activeForm());
                if (!w) return;
                // The poll stops before act runs, since act may open a preview or message box with
                // an event loop of its own, where another tick would start act a second time. The
                // timer is deleted later because this is its own signal being handled.
                timer->stop();
                timer->deleteLater();
                act(w);
                // A failed check inside act returns only from act, so Escape is still sent and the
                // modal loop ends instead of holding the run.
                QTest::keyClick(w, Qt::Key_Escape);
                done = true;
            });
            timer->start(20);
        });
        openFrmprint();
        QVERIFY(done);
    }

private slots:
    void initTestCase() {
        installTrap();
        cups = std::make_unique<test::PrivateCups>();
        QVERIFY2(cups->running(), "cupsd, lpadmin and lpstat are installed by scripts/install-deps");
        QVERIFY(cups->addQueues());
    }
    void cleanupTestCase() { cups.reset(); }
    void init() {
        f = std::make_unique<test::AppFixture>();
        // The definition has to be in the fixture's folder before a test prints or previews, as
        // those runs need the report NOTEPAD2.
        f->dir.write("NOTEPAD2.rpt", kDefinition);
        f->app = new AppWindow(f->state, f->paths);
        f->app->show();
    }
    void cleanup() {
        // The window was built over the fixture's state and paths and is held by a plain pointer,
        // so it is deleted first, while they still exist.
        delete f->app;
        f.reset();
    }

    void controlClassesKeepTheirPresets() {
        QWidget window;
        window.resize(640, 300);
        mycombo withItems(&window, {"a", "b"});
        QCOMPARE(withItems.currentIndex(), 0);
        // Given items, the combo starts on the first one rather than on no selection, and it takes
        // no typed text.
        QVERIFY(!withItems.isEditable());
        myheader header(&window);
        QCOMPARE(header.width(), 640);
        QCOMPARE(header.Shape1->width(), 640);
        myoption option(&window);
        // Option values and button numbers count from 1, so value 1 means the first button is
        // chosen from the start.
        QCOMPARE(option.value(), 1);
        QCOMPARE(option.button(2)->text(), QString("Option2"));
        mytext first(&window), second(&window);
        second.setText("9999");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.resize(800, 300); // it follows its window's width
        QTRY_COMPARE(header.width(), 800);
        first.setFocus();
        QTest::keyClick(&first, Qt::Key_Tab); // tabbing in selects the whole text
        QTRY_COMPARE(second.selectedText(), QString("9999"));
        // Because tabbing in selected all of 9999, the typed 5 replaces it; without the selection
        // the digit would be added to the old text.
        QTest::keyClicks(&second, "5");
        QCOMPARE(second.text(), QString("5"));
        myform form;
        QCOMPARE(form.windowTitle(), QString("Form2"));
        QVERIFY(form.Myheader1 && form.cgridname.isEmpty());
    }

    // The renderer alone: pages of a long note, a range renders only its pages, in logical order.
    void reportPaginatesAndRendersOnlyTheRange() {
        NotesReport report(readReportDefinition(kDefinition), ui("يادداشت"), toQ(note(100)));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const fs::path all = f->dir.path() / "all.pdf", part = f->dir.path() / "part.pdf";
        printer.setOutputFileName(QString::fromStdString(all.string()));
        // layout comes before render: it breaks the text into pages for this printer and returns
        // their count, which pagesToRender needs to list the pages.
        const int pages = report.layout(&printer);
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        report.render(&printer, pagesToRender(pages, std::nullopt));
        const auto allText = pdfPages(all);
        QCOMPARE(int(allText.size()), pages);
        // shaped, and the words in logical order
        QVERIFY(allText[0].find("يادداشت\nسطر 1") == 0);
        QVERIFY(allText[0].find("از يادداشت بسم الله") != std::string::npos);
        std::vector<int> seen;
        for (const std::string& p : allText)
            for (int n : lineNumbers(p))
                seen.push_back(n);
        // One hundred numbers that run 1, 2, 3 up to 100 across the pages prove that no line is
        // lost, repeated or moved at a page break.
        QCOMPARE(int(seen.size()), 100);
        for (int i = 0; i < 100; ++i)
            QCOMPARE(seen[size_t(i)], i + 1);
        // twice the lines: more pages
        NotesReport longer(readReportDefinition(kDefinition), ui("يادداشت"), toQ(note(200)));
        QVERIFY(longer.layout(&printer) > pages);

        printer.setOutputFileName(QString::fromStdString(part.string()));
        report.layout(&printer);
        // The range 2 to 3 yields a PDF of two pages, so its first page is compared with index 1
        // of the full run and its second with index 2.
        report.render(&printer, pagesToRender(pages, std::pair{2, 3}));
        const auto partText = pdfPages(part);
        QCOMPARE(int(partText.size()), 2);
        QCOMPARE(lineNumbers(partText[0]), lineNumbers(allText[1]));
        QCOMPARE(lineNumbers(partText[1]), lineNumbers(allText[2]));
    }

    // Printed vowelled lines keep clear of each other as in the notepad: each line its own band of ink.
    void vowelledLinesNeverTouchInPrint() {
        // The verse carries vowel marks above and below its letters, which is where neighbouring
        // lines would first run into each other.
        const std::string verse = cp1256::fromUtf8("لِلَّهِ رَبِّ الْعَالَمِينَ");
        NotesReport report(readReportDefinition(kDefinition), QString(),
                           toQ(verse + "\r\n" + verse + "\r\n" + verse));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const fs::path pdf = f->dir.path() / "vowelled.pdf";
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        QCOMPARE(report.layout(&printer), 1);
        report.render(&printer, {1});
        const fs::path png = f->dir.path() / "vowelled";
        // The page is turned into an image because ink, not text, is measured here. With
        // -singlefile the output name gets no page number, so the file is exactly vowelled.png.
        runProgram("/usr/bin/pdftoppm", {"-r", "150", "-png", "-singlefile", pdf.string(), png.string()},
                   std::chrono::seconds(20));
        const QImage page(QString::fromStdString(png.string() + ".png"));
        QVERIFY(!page.isNull());
        // the rule under the (empty) title, the three lines and the page number
        QCOMPARE(test::inkBands(page), 5);
    }

    void opensWithTheSystemsPrintersAndTheDefaultsTrays() {
        withWindow([&](frmprint* w) {
            QCOMPARE(w->Mycombo1()->count(), 3);
            QCOMPARE(w->Mycombo1()->itemText(0), QString("Office"));
            QCOMPARE(w->Mycombo1()->itemText(1), QString("PDF"));
            QCOMPARE(w->Mycombo1()->itemText(2), QString("Trays"));
            // The names sort by character code to Office, PDF, Trays, so the default queue stands
            // last, at index 2, and is still the one selected.
            QCOMPARE(w->Mycombo1()->currentIndex(), 2); // the default, whatever its place
            QCOMPARE(w->Mylabel3()->text(),
                     QString::fromStdString("file://" + cups->output("trays").string()));
            QCOMPARE(w->Mycombo3()->count(), 3);
            QCOMPARE(w->Mycombo3()->itemText(0), QString("Upper Tray"));
            QCOMPARE(w->Mycombo3()->itemText(2), QString("Manual Feed"));
            QCOMPARE(w->Mycombo3()->currentIndex(), 1); // the default tray
            // The combo's index and the row's number differ: index 1 is the second row, whose
            // driver number is 2, and preselect matches the number to find the index.
            QCOMPARE(w->arrSursa()[1].number, 2);
            // Ledger (Windows' paper 4) is chosen at opening over the current A4
            const int ledger = w->MYCOMBO2()->currentIndex();
            QVERIFY(ledger >= 0);
            QCOMPARE(w->arrHirtia()[size_t(ledger)].number, 4);
            QCOMPARE(w->Myoption1()->value(), 1);
            QVERIFY(w->Check1()->isChecked());
            // another printer and back: its current paper, A4, without the rule of opening
            w->Mycombo1()->setCurrentIndex(0);
            // setCurrentIndex doesn't emit activated, which Qt keeps for a choice made by the
            // user, so the signal is sent by hand to have the window load that printer's port,
            // papers and trays.
            emit w->Mycombo1()->activated(0);
            QCOMPARE(w->Mycombo3()->count(), 0); // a driver without trays
            QCOMPARE(w->Mylabel3()->text(),
                     QString::fromStdString("file://" + cups->output("office").string()));
            w->Mycombo1()->setCurrentIndex(2);
            emit w->Mycombo1()->activated(2);
            QCOMPARE(w->arrHirtia()[size_t(w->MYCOMBO2()->currentIndex())].number, 9);
            // the range fields
            QVERIFY(!w->Mytext1()->isEnabled() && !w->Mytext2()->isEnabled());
            QTest::mouseClick(w->Myoption2()->button(2), Qt::LeftButton);
            QVERIFY(w->Mytext1()->isEnabled() && w->Mytext2()->isEnabled());
            QCOMPARE(w->Mytext1()->text(), QString("1"));
            QCOMPARE(w->Mytext2()->text(), QString("9999"));
            QTest::mouseClick(w->Myoption2()->button(1), Qt::LeftButton);
            QVERIFY(!w->Mytext1()->isEnabled());
            // Going back to all pages disables the fields but leaves their text, so the earlier
            // range is there again when the option is chosen next.
            QCOMPARE(w->Mytext2()->text(), QString("9999"));
        });
        QVERIFY(!f->app->activeForm()); // Escape closed it
    }

    void printsTheRangeToTheChosenPrinterAndRestoresThePrinterInForce() {
        f->state.tetr_pr = cp1256::fromUtf8("يادداشت");
        f->state.matn_pr = note(100);
        // A file left by an earlier job would satisfy the wait below at once, so it is removed and
        // its return shows that this job was printed.
        fs::remove(cups->output("trays"));
        // The printer in force differs on purpose from the one the window selects, Trays. The job
        // must land in the Trays output, and PDF must be in force again afterwards.
        setPrinterInForce("PDF");
        withWindow([&](frmprint* w) {
            QTest::mouseClick(w->Myoption2()->button(2), Qt::LeftButton);
            w->Mytext1()->setText("2");
            w->Mytext2()->setText("3");
            w->print();
        });
        QCOMPARE(printerInForce(), std::string("PDF"));
        QVERIFY(cups->idle());
        QTRY_VERIFY_WITH_TIMEOUT(fs::exists(cups->output("trays")), 10000);
        const auto printed = pdfPages(cups->output("trays"));
        QCOMPARE(int(printed.size()), 2);
        // the same lines as pages 2 and 3 of the whole note
        NotesReport report(readReportDefinition(kDefinition), toQ(f->state.tetr_pr), toQ(f->state.matn_pr));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const fs::path all = f->dir.path() / "all.pdf";
        printer.setOutputFileName(QString::fromStdString(all.string()));
        // layout is called inside an argument, so it is complete before render starts, and its
        // page count selects the whole note.
        report.render(&printer, pagesToRender(report.layout(&printer), std::nullopt));
        const auto whole = pdfPages(all);
        QCOMPARE(lineNumbers(printed[0]), lineNumbers(whole[1]));
        QCOMPARE(lineNumbers(printed[1]), lineNumbers(whole[2]));
        QVERIFY(printed[0].find("از يادداشت بسم الله") !=
                std::string::npos); // Persian words in logical order
    }

    // A range that holds no page (from after to, or past the last page) is told, for the preview and
    // for print alike, instead of an empty preview or nothing at all.
    void aRangeWithoutPagesIsTold() {
        f->state.tetr_pr = cp1256::fromUtf8("يادداشت");
        f->state.matn_pr = note(100);
        withWindow([&](frmprint* w) {
            QTest::mouseClick(w->Myoption2()->button(2), Qt::LeftButton);
            // The first pair runs backwards and the second begins past the note's last page; with
            // preview and print for each, four runs must give the same message.
            for (const auto& [from, to] : {std::pair{"5", "2"}, std::pair{"90", "99"}}) {
                w->Mytext1()->setText(from);
                w->Mytext2()->setText(to);
                for (const bool preview : {true, false}) {
                    QString told;
                    // The handler is set before the call because preview and print don't return
                    // until the message box is closed; it reads the text and then presses the
                    // first button.
                    test::whenModal<MsgBoxWindow>([&](MsgBoxWindow* box) {
                        told = box->textArea()->text();
                        box->buttons().front()->click();
                    });
                    preview ? w->preview() : w->print();
                    QCOMPARE(told, ui("در محدوده صفحات انتخاب شده صفحه اي براي چاپ وجود ندارد"));
                    QCOMPARE(f->app->activeForm(), w);
                }
            }
        });
    }

    void bothPreviewsOpen() {
        f->state.tetr_pr = cp1256::fromUtf8("يادداشت");
        f->state.matn_pr = note(100);
        withWindow([&](frmprint* w) {
            int pages = 0;
            QTimer::singleShot(0, [&] {
                auto* poll = new QTimer;
                connect(poll, &QTimer::timeout, [&, poll] {
                    auto* p = qobject_cast<ReportPreview*>(f->app->activeForm());
                    if (!p) return;
                    // The poll stops first, since the wait for pages below runs events and another
                    // tick would enter this handler again.
                    poll->stop();
                    poll->deleteLater();
                    QTRY_VERIFY(p->previewWidget()->pageCount() > 0);
                    // The count is copied out before the window closes, because it is compared
                    // after preview returns.
                    pages = p->previewWidget()->pageCount();
                    p->close();
                });
                poll->start(20);
            });
            w->preview(); // Check1 ticked: the reader's own preview window
            QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
            w->Check1()->setChecked(false);
            int enginePages = 0;
            test::whenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* d) {
                auto* widget = d->findChild<QPrintPreviewWidget*>();
                QTRY_VERIFY(widget && widget->pageCount() > 0);
                enginePages = widget->pageCount();
                d->reject();
            });
            w->preview(); // cleared: the engine's own preview
            // Both previews lay out the same note with the same definition and printer, so their
            // page counts must agree.
            QCOMPARE(enginePages, pages);
        });
    }

    void aServerThatNeverAnswersDoesNotHoldTheReader() {
        SilentServer silent(f->dir.path() / "silent.sock");
        // The printing client is pointed at the silent socket for the whole process, so it stays
        // there until it is set back.
        cupsSetServer(silent.path.c_str());
        QString shown;
        test::whenModal<QMessageBox>([&](QMessageBox* box) {
            shown = box->text();
            box->accept();
        });
        QElapsedTimer clock;
        clock.start();
        openFrmprint();
        const qint64 waited = clock.elapsed();
        // The real server is restored before the checks, because a failing check leaves the
        // function at once and the next test would otherwise still talk to the silent one.
        cupsSetServer(cups->socket().c_str());
        QCOMPARE(shown, ui("هيچ چاپگري بر روي سيستم نصب نيست"));
        QVERIFY2(waited < 10000,
                 "bounded: not the minute an unanswered request would hold"); // not a speed goal
    }

    void withoutPrintersTheMessageAndNoWindow() {
        // The server keeps running with no queues, so this covers an answer that lists no
        // printers, whereas the silent server gave no answer; both lead to the same message.
        QVERIFY(cups->removeQueues());
        QString shown;
        test::whenModal<QMessageBox>([&](QMessageBox* box) {
            shown = box->text();
            box->accept();
        });
        openFrmprint();
        QCOMPARE(shown, ui("هيچ چاپگري بر روي سيستم نصب نيست"));
        QVERIFY(!f->app->activeForm());
        // The queues are put back because the server is shared by the whole class.
        QVERIFY(cups->addQueues());
    }
};

TAVORIN_WINDOW_TEST_MAIN(FrmprintTest)
#include "frmprint_test.moc"
