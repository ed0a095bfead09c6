// The library browser and the help windows with the real HTML engine, offscreen.

#include "reader/help/help_main.h"
#include "reader/help/help_main2.h"
#include "reader/helpers/cp1256.h"
#include "reader/helpers/dbf.h"
#include "reader/helpers/hot_spot.h"
#include "reader/helpers/qt_text.h"
#include "reader/helpers/reading_look.h"
#include "reader/helpers/web_browser.h"
#include "reader/helpers/web_test_support.h"
#include "reader/library/main_lib.h"
#include "reader/library/page_tools.h"
#include "reader/library/progress_window.h"
#include "reader/library/search_page.h"
#include "reader/library/test_support.h"
#include "reader/notepad/cups_test_support.h"
#include "reader/platform/files.h"
#include "reader/platform/user_state.h"
#include "reader/startup/app_window.h"
#include "reader/startup/window_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace tavorin;
namespace fs = std::filesystem;

namespace {

std::string fa(const char* utf8) {
    return cp1256::fromUtf8(utf8);
}

void writeLibrary(const fs::path& base) {
    fs::create_directories(base / "html");
    writeWholeFile(base / "html" / "main.css", "body { font-size: 14px; }");
    schema::Widths widths = test::kTestWidths;
    widths.code = 6;
    test::writeCatalogue(base,
                         {{"B1", fa("کتاب اول"), fa("نويسنده"), "", "1", "0", "1", "0"},
                          {"B2", fa("كتاب دوم"), "", "", "2", "0", "0", "1"}},
                         {{"B1", fa("فصل يک"), fa("alpha beta alpha\rgamma alpha کتاب"), ""},
                          // vowelled, and Uthmani with the characters the code page lacks as references
                          {"B2", test::cp("بَابُ ٱلتَّوۡحِيدِ"),
                           test::cp("نَصٌّ إِيّاكَ بِسمِ اللَّهِ (1)\r ذَٰلِكَ ٱلۡكِتَٰبُ لَا رَيۡبَۛ فِيهِۛ ٱلصَّلَوٰةَ "
                                    "ءَامَنُوا۟ (2)"),
                           ""}},
                         widths);
}

// A chapter page of many lines that starts with a Persian sentence.
QString longChapterPage() {
    QString text = QString::fromUtf8("به نام خداوند جان و خرد");
    for (int i = 0; i < 300; ++i)
        text += QString::fromUtf8(" كزين برتر انديشه برنگذرد سطر ") + QString::number(i) + "<br>";
    return QString::fromUtf8("<font color=Green><B><center>آغاز</center></b></font><BR><p align=justify>") +
           text + "</p>";
}

// Left and right edges of the ink of a PDF page, in millimetres from the paper's left edge.
std::pair<double, double> inkEdgesMm(QPdfDocument& doc, int page) {
    const QSizeF points = doc.pagePointSize(page);
    const QImage rendered = doc.render(page, (points * 2).toSize()); // transparent where nothing is drawn
    QImage img(rendered.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter(&img).drawImage(0, 0, rendered);
    int left = img.width(), right = -1;
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qGray(row[x]) < 200) left = std::min(left, x), right = std::max(right, x);
    }
    const double mmPerPixel = 25.4 / 72 / 2;
    return {left * mmPerPixel, (right + 1) * mmPerPixel};
}

QString pdfText(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
    p.waitForFinished(20000);
    // pdftotext marks right-to-left and left-to-right runs with embedding marks: the words are what counts.
    return QString::fromUtf8(p.readAllStandardOutput())
        .remove(QRegularExpression("[\u202A-\u202E\u200E\u200F]"));
}

// A press, a move and a release of the left button on w, at points of w.
void dragOn(QWidget* w, QPoint from, QPoint to) {
    auto send = [w](QEvent::Type t, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(t, at, w->mapToGlobal(at), t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// Relative luminance and contrast ratio of two colours (WCAG).
double luminance(const QColor& c) {
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}
double contrast(const QColor& a, const QColor& b) {
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// Columns of w's picture, inside its frame, that hold dark pixels (text).
std::pair<int, int> inkColumns(QWidget* w) {
    const QImage img = w->grab().toImage();
    int left = img.width(), right = -1;
    for (int y = 4; y < img.height() - 4; ++y)
        for (int x = 4; x < img.width() - 4; ++x)
            if (qGray(img.pixel(x, y)) < 100) left = std::min(left, x), right = std::max(right, x);
    return {left, right};
}

template <class F> bool waitFor(F f, int ms = 10000) {
    return QTest::qWaitFor(f, ms);
}

} // namespace

class MainLibTest : public QObject {
    Q_OBJECT
    fs::path dir, temp;
    SharedState state;
    std::unique_ptr<PathResolver> paths;
    std::unique_ptr<AppWindow> app;
    QPointer<MainLib> w;

    QString bodyText() { return w->webBrowser()->bodyText(); }

    // The long chapter page shown and printed into a PDF file.
    bool printLongChapter(const QString& pdf) {
        w->putBody(fromQ(longChapterPage()));
        if (!waitFor([&] { return bodyText().contains(QString::fromUtf8("سطر 299")); })) return false;
        QSignalSpy done(w->pagePrinter(), &PagePrinter::done);
        return w->pagePrinter()->printToFile(pdf) && done.wait(60000) && done.first().first().toBool();
    }
    int selectionStart() {
        return w->webBrowser()
            ->evaluate("(function(){const s=getSelection(); return s.rangeCount ? "
                       "s.getRangeAt(0).startOffset : -1;})()")
            .toInt();
    }
    QRect rectOf(QWidget* c) { return QRect(c->mapTo(app.get(), QPoint()), c->size()); }
    std::vector<fs::path> tempPages() {
        std::vector<fs::path> out;
        // The reader's own folder inside the temporary folder the test chose.
        for (const auto& e : fs::directory_iterator(tempDirectory()))
            if (e.path().extension() == ".htm") out.push_back(e.path());
        return out;
    }

private slots:
    void initTestCase() {
        std::string tmpl = (fs::temp_directory_path() / "tavorin-mainlib-XXXXXX").string();
        QVERIFY(mkdtemp(tmpl.data()));
        dir = fs::path(tmpl.c_str()) / "lib";
        temp = fs::path(tmpl.c_str()) / "tmp";
        fs::create_directories(temp);
        writeLibrary(dir);
        qputenv("TMPDIR", QByteArray::fromStdString(temp.string()));
        paths = std::make_unique<PathResolver>(dir);
        state.lastbook = (dir / "lastbook.rec").string();
        app = std::make_unique<AppWindow>(state, *paths);
        app->show();
    }
    void cleanupTestCase() {
        app->closeAllForms();
        app.reset();
        fs::remove_all(dir.parent_path());
    }

    void init() {
        w = new MainLib(state, *paths);
        app->openModeless(w);
        w->init();
        QVERIFY(waitFor([&] { return w->webBrowser()->loaded(); }));
    }
    void cleanup() {
        if (w) w->close();
        QTest::qWait(50);
    }

    void opensTheFirstBookAndReplacesTheBody() {
        QVERIFY(waitFor([&] { return bodyText().contains(QString::fromUtf8("کتاب اول")); }));
        QCOMPARE(w->background(), std::string("image\\back_lib.jpg"));
        QTreeWidget* tree = w->treeView();
        QCOMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(tree->topLevelItem(0)->childCount(), 1);
        QCOMPARE(tree->layoutDirection(), Qt::RightToLeft);
        // A click on the chapter shows its page: the carriage return reads as a blank.
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        QVERIFY(waitFor([&] { return bodyText().contains("alpha beta alpha gamma"); }));
        QCOMPARE(w->library().currentChapterRecord(), 1u);
        // The page keeps the start page's header: direction and style sheet.
        QCOMPARE(w->webBrowser()->evaluate("document.documentElement.dir").toString(), QString("rtl"));
        QCOMPARE(w->webBrowser()->evaluate("document.styleSheets.length").toInt(), 1);
    }

    void titleSearchSelectsAndOpensTheHit() {
        // Typed with keheh and extra blanks; the second book's title is stored with kaf.
        w->searchVar()->setText(QString::fromUtf8("  کتاب   دوم "));
        QTest::keyClick(w->searchVar(), Qt::Key_Return);
        QTreeWidget* tree = w->treeView();
        QCOMPARE(tree->currentItem(), tree->topLevelItem(1));
        QCOMPARE(tree->topLevelItem(1)->childCount(), 1); // opened by the hit
        QVERIFY(waitFor([&] { return bodyText().contains(QString::fromUtf8("عربي")); }));
        emit w->hotSpot("StartSeach")->clicked();
        QCOMPARE(w->lastStatus(), QString::fromUtf8("موردي يافت نشد"));
    }

    // Words typed bare find the vowelled and the Uthmani title and text: the title search opens the
    // chapter (its title shown as written, alef wasla and all), find in page selects each word whole,
    // with the marks and signs after its last letter.
    void bareWordsFindVowelledTitleAndText() {
        w->searchVar()->setText(QString::fromUtf8("كتاب دوم"));
        QTest::keyClick(w->searchVar(), Qt::Key_Return); // opens the second book: its chapter is listed
        w->searchVar()->setText(QString::fromUtf8("التوحيد"));
        QTest::keyClick(w->searchVar(), Qt::Key_Return);
        QTreeWidget* tree = w->treeView();
        QCOMPARE(tree->currentItem(), tree->topLevelItem(1)->child(0));
        QCOMPARE(tree->currentItem()->text(0), QString::fromUtf8("بَابُ ٱلتَّوۡحِيدِ"));
        QVERIFY(waitFor([&] { return bodyText().contains(QString::fromUtf8("ذَٰلِكَ ٱلۡكِتَٰبُ")); }));

        QLineEdit* text1 = w->text1();
        const std::pair<const char*, const char*> finds[] = {
            {"بسم الله", "بِسمِ اللَّهِ"},    {"اياك", "إِيّاكَ"}, {"(1)", "(1)"},       {"الله", "اللَّهِ"},
            {"ذلك الكتاب", "ذَٰلِكَ ٱلۡكِتَٰبُ"}, {"ريب", "رَيۡبَۛ"},   {"الصلاة", "ٱلصَّلَوٰةَ"}, {"آمنوا", "ءَامَنُوا۟"}};
        for (const auto& [term, selected] : finds) {
            text1->setText(QString::fromUtf8(term));
            w->text1Enter();
            QCOMPARE(w->webBrowser()->selectedText(), QString::fromUtf8(selected));
        }
        w->searchMatnClick(); // no further one
        QCOMPARE(w->lastStatus(), QString::fromUtf8("اين عبارت ديگر وجود ندارد"));
        // Typed with a mark, the word is compared exactly.
        for (const char* exact : {"بَسم", "ذَلِكَ"}) {
            text1->setText(QString::fromUtf8(exact));
            w->text1Enter();
            QCOMPARE(w->lastStatus(), QString::fromUtf8("چنين عبارتي در متن ذيل وجود ندارد"));
        }
        // Pasted as written, it is found as written.
        text1->setText(QString::fromUtf8("ذَٰلِكَ"));
        w->text1Enter();
        QCOMPARE(w->webBrowser()->selectedText(), QString::fromUtf8("ذَٰلِكَ"));

        // Copied to the notes: the passage keeps every character, as references.
        state.fishtext.clear();
        emit w->hotSpot("save")->clicked();
        QVERIFY(state.fishtext.starts_with(test::cp("ذَٰلِكَ")));
        QVERIFY(state.fishtext.find("&#1648;") != std::string::npos);
    }

    // Enter in the title search box and in the find box: the message it causes stays on the screen
    // until the next key or click.
    void enterLeavesItsMessageOnScreen() {
        auto* line = app->findChild<QLabel*>("statusMessage");
        QVERIFY(line);
        auto onScreen = [&](const char* text) {
            const QRect r = line->geometry();
            const QColor inside = app->grab().toImage().pixelColor(r.left() + 3, r.top() + 3);
            return line->isVisible() && line->text() == QString::fromUtf8(text) &&
                   inside == QColor(0xff, 0xff, 0xe1);
        };
        QVERIFY(waitFor([&] { return bodyText().contains(QString::fromUtf8("کتاب اول")); }));
        struct Case {
            QLineEdit* box;
            const char *typed, *message;
        } cases[] = {
            {w->searchVar(), "", "عبارت جستجو خالي مي باشد"},
            {w->searchVar(), "nowhere", "موردي يافت نشد"},
            {w->text1(), " ", "عبارت جستجو خالي مي باشد"},
            {w->text1(), "nowhere", "چنين عبارتي در متن ذيل وجود ندارد"},
        };
        for (const Case& c : cases) {
            c.box->setText(QString::fromUtf8(c.typed));
            c.box->setFocus();
            QTest::keyClick(c.box, Qt::Key_Return);
            QVERIFY2(onScreen(c.message), c.message);
            QTest::keyClick(c.box, Qt::Key_End); // the next key clears it
            QVERIFY(!line->isVisible());
        }
    }

    void hoverPictureFollowsThePointer() {
        HotSpot* save = w->hotSpot("save");
        QVERIFY(save->hover());
        QCOMPARE(save->hover()->objectName(), QString("save1"));
        QVERIFY(!save->hover()->isVisible());
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(save, &enter);
        QVERIFY(save->hover()->isVisible());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(save, &leave);
        QVERIFY(!save->hover()->isVisible());
        QCOMPARE(save->toolTip(), QString::fromUtf8("انتقال به يادداشت"));
    }

    void findStepsToNoFurtherMatch() {
        w->nodeClick(3);
        QVERIFY(waitFor([&] { return bodyText().contains("gamma"); }));
        QLineEdit* text1 = w->text1();
        text1->setText("   ");
        w->searchMatnClick();
        QCOMPARE(w->lastStatus(), QString::fromUtf8("عبارت جستجو خالي مي باشد"));
        QCOMPARE(w->hotSpot("SearchMatn")->toolTip(), QString::fromUtf8("جستجو در متن ذيل"));

        text1->setText(" alpha ");
        QTest::keyClick(text1, Qt::Key_Return);
        QCOMPARE(w->webBrowser()->selectedText(), QString("alpha"));
        const int first = selectionStart();
        QCOMPARE(w->hotSpot("SearchMatn")->toolTip(), QString::fromUtf8("تکرار جستجو"));
        w->searchMatnClick();
        const int second = selectionStart();
        w->searchMatnClick();
        const int third = selectionStart();
        QVERIFY(first < second);
        QVERIFY(second != third);
        QCOMPARE(w->webBrowser()->selectedText(), QString("alpha"));
        w->clearStatus();
        w->searchMatnClick();
        QCOMPARE(w->lastStatus(), QString::fromUtf8("اين عبارت ديگر وجود ندارد"));
        QCOMPARE(selectionStart(), third); // no wrap-around
        w->clearStatus();
        w->searchMatnClick();
        QCOMPARE(w->lastStatus(), QString::fromUtf8("اين عبارت ديگر وجود ندارد"));

        // The term typed with the Arabic kaf finds the word the page shows with keheh.
        text1->setText(QString::fromUtf8("كتاب"));
        w->text1Enter();
        QCOMPARE(w->webBrowser()->selectedText(), QString::fromUtf8("کتاب"));
        text1->setText("missing");
        w->text1Enter();
        QCOMPARE(w->lastStatus(), QString::fromUtf8("چنين عبارتي در متن ذيل وجود ندارد"));
    }

    // A long paragraph laid out in sheets is cut into adjacent text nodes where its sheets meet: its HTML
    // and text read as before, and find and the selection read a phrase across every cut.
    void longPageReadsAsOneTextNode() {
        const std::string letters = fa("بپتثجچحخدذرزسشصضطظعغ");
        std::string words;
        for (int i = 0; i < 16000; ++i)
            words += std::string{letters[i % 20], letters[i / 20 % 20], letters[i / 400 % 20]} +
                     (i % 7 == 6 ? "\r" : " ");
        const std::string body = "<p align=justify>" + words + "&amp; " + fa("کتاب") + "</p>";
        w->putBody(body);
        QVERIFY(waitFor([&] { return bodyText().contains(QString::fromUtf8("کتاب")); }));
        WebBrowser* web = w->webBrowser();
        // the words on either side of every place where one text node ends and the next begins
        const QStringList cuts =
            web->evaluate(
                   "(function(){const p=document.querySelector('p'), t=p.textContent, out=[];"
                   "let at=0;for(let n=p.firstChild;n&&n.nextSibling;n=n.nextSibling){at+=n.data.length;"
                   "const a=t.slice(0,at).trim().split(/\\s+/).pop(), b=t.slice(at).trim().split(/\\s+/)[0];"
                   "if(out.indexOf(a+' '+b)<0)out.push(a+' '+b);}return out;})()")
                .toStringList();
        QVERIFY2(cuts.size() >= 3, qPrintable(QString::number(cuts.size())));
        const QString same = web->evaluate("(function(){const b=document.createElement('body');b.innerHTML=" +
                                           WebBrowser::jsString(toQ(body)) +
                                           ";return b.innerHTML===document.body.innerHTML;})()")
                                 .toString();
        QCOMPARE(same, QString("true"));
        for (const QString& phrase : cuts) {
            QVERIFY2(web->find(phrase, true), qPrintable(phrase));
            QCOMPARE(web->selectedText(), phrase);
        }
        QVERIFY(web->find(toQ(letters.substr(19, 1) + letters.substr(19, 1) + letters.substr(19, 1) + " & ") +
                              QString::fromUtf8("کتاب"),
                          true));
    }

    void zoomValues() {
        for (int i = 0; i < 3; ++i)
            emit w->hotSpot("ZoomOut")->clicked();
        QCOMPARE(w->zoomValue(), QString("130"));
        QCOMPARE(w->webBrowser()->zoomFactor(), 1.3);
        emit w->hotSpot("ZoomNormal")->clicked();
        QCOMPARE(w->zoomValue(), QString("100"));
        emit w->hotSpot("Zoomin")->clicked();
        emit w->hotSpot("Zoomin")->clicked();
        QCOMPARE(w->zoomValue(), QString("80"));
        QCOMPARE(w->webBrowser()->zoomFactor(), 0.8);
    }

    void enlargedViewWritesOneFileThatGoesWithTheWindow() {
        QVERIFY(waitFor([&] { return bodyText().contains(QString::fromUtf8("کتاب اول")); }));
        QVERIFY(tempPages().empty());
        std::vector<fs::path> during;
        std::string helpN;
        QString shown;
        test::whenFront<HelpMain2>(*app, [&](HelpMain2* big) {
            during = tempPages();
            helpN = state.help_n;
            waitFor([&] { return big->webBrowser()->bodyText().contains(QString::fromUtf8("کتاب اول")); });
            shown = big->webBrowser()->bodyText();
        });
        w->maxWebPageClick();
        QCOMPARE(during.size(), size_t(1));
        QCOMPARE(helpN, during[0].string());
        QVERIFY(shown.contains(QString::fromUtf8("کتاب اول")));
        QVERIFY(tempPages().empty());
        QVERIFY(state.help_n.empty());
        QVERIFY(state.BackForwardHelp.empty());
    }

    // The look button's menu and Ctrl+Shift+T change every open view at once (the enlarged page over
    // the browser as well), the lists with them; the choice is written to the user's folder, where the
    // next start reads it.
    void theLookMenuAndTheKeyReachEveryViewAndAreRemembered() {
        auto bodyBackground = [](WebBrowser* v) {
            return v->evaluate("getComputedStyle(document.body).backgroundColor").toString();
        };
        ReadingLooks::instance().set(kEarlierUserLook);
        QVERIFY(w->webBrowser()->waitLookPainted());
        const QString day = bodyBackground(w->webBrowser());

        QTest::mouseClick(w->hotSpot("look"), Qt::LeftButton);
        QPointer<QMenu> menu = w->findChild<QMenu*>("lookMenu");
        QVERIFY(menu && menu->isVisible());
        QVERIFY(menu->findChild<QAction*>("theme.0")->isChecked());
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          menu->actionGeometry(menu->findChild<QAction*>("theme.2")).center());
        QVERIFY(waitFor([&] { return !menu || !menu->isVisible(); }));
        QVERIFY(w->webBrowser()->waitLookPainted());
        QCOMPARE(bodyBackground(w->webBrowser()), QStringLiteral("rgb(31, 32, 35)"));
        QCOMPARE(w->treeView()->palette().color(QPalette::Base).rgb() & 0xFFFFFF,
                 themeColours(Theme::Night)->controlBase);
        QCOMPARE(loadReadingLook(userStateFolder(), false).theme, Theme::Night);

        QString big, under, status;
        test::whenFront<HelpMain2>(*app, [&](HelpMain2* enlarged) {
            QVERIFY(enlarged->webBrowser()->waitWholePageIn());
            QTest::keyClick(enlarged->webBrowser()->focusProxy() ? enlarged->webBrowser()->focusProxy()
                                                                 : enlarged->webBrowser(),
                            Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
            status = app->statusText();
            QVERIFY(enlarged->webBrowser()->waitLookPainted() && w->webBrowser()->waitLookPainted());
            big = bodyBackground(enlarged->webBrowser());
            under = bodyBackground(w->webBrowser());
        });
        w->maxWebPageClick();
        QCOMPARE(big, day);
        QCOMPARE(under, day);
        QCOMPARE(status, ui("رنگ صفحه: روز"));
        QCOMPARE(loadReadingLook(userStateFolder(), false).theme, Theme::Day);
        ReadingLooks::instance().set(kEarlierUserLook);
    }

    // The status line shows where it covers none of the window's controls (along the bottom edge it hid
    // half of the find box and of the zoom buttons), on top of the window.
    void theStatusLineCoversNoControl() {
        w->findChild<QLineEdit*>("Text1")->clear();
        w->text1Enter();
        auto* line = app->findChild<QLabel*>("statusMessage");
        QVERIFY(line && line->isVisible());
        QCOMPARE(line->text(), QString::fromUtf8("عبارت جستجو خالي مي باشد"));
        const QRect shown = line->geometry();
        QVERIFY(app->rect().contains(shown));
        for (QWidget* c : w->findChildren<QWidget*>()) {
            const bool control = qobject_cast<HotSpot*>(c) || qobject_cast<QLineEdit*>(c) ||
                                 qobject_cast<QComboBox*>(c) || qobject_cast<QTreeWidget*>(c) ||
                                 qobject_cast<QWebEngineView*>(c) || qobject_cast<QProgressBar*>(c);
            if (!control || !c->isVisibleTo(w)) continue;
            QVERIFY2(!shown.intersects(rectOf(c)), qPrintable(c->objectName()));
        }
        // On screen: the line in its own colour over its place, the find box white below its text.
        const QImage screen = app->grab().toImage();
        QCOMPARE(QColor(screen.pixel(shown.left() + 3, shown.center().y())), QColor("#ffffe1"));
        const QRect box = rectOf(w->findChild<QLineEdit*>("Text1"));
        QCOMPARE(QColor(screen.pixel(box.center().x(), box.bottom() - 3)), QColor(Qt::white));
        app->clearStatus();
    }

    // The enlarged page of a long paragraph draws exactly as the engine draws that page in one step,
    // under the style sheet's own font (the sheet applies only after the page's content is read).
    void enlargedPageOfALongParagraphDrawsAsItsOneStepRendering() {
        const fs::path css = dir / "html" / "main.css";
        const std::string before = *readWholeFile(css);
        writeWholeFile(css, "body { font-family: 'DejaVu Sans'; font-size: 17px; }");
        w->putBody(fromQ(test::versePage(40000)));
        QVERIFY(w->webBrowser()->waitRendered(60000));
        QString difference = "no enlarged page";
        test::whenFront<HelpMain2>(*app, [&](HelpMain2* big) {
            WebBrowser* web = big->webBrowser();
            if (web->waitLoaded(30000)) difference = test::differenceFromOneStep(web, web->url());
        });
        w->maxWebPageClick();
        writeWholeFile(css, before);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // The enlarged copy of an Uthmani page shows every character the code page lacks, as the page does.
    void enlargedViewKeepsTheCharactersTheCodePageLacks() {
        w->searchVar()->setText(QString::fromUtf8("كتاب دوم"));
        QTest::keyClick(w->searchVar(), Qt::Key_Return);
        w->searchVar()->setText(QString::fromUtf8("التوحيد"));
        QTest::keyClick(w->searchVar(), Qt::Key_Return);
        const QString uthmani = QString::fromUtf8("ذَٰلِكَ ٱلۡكِتَٰبُ لَا رَيۡبَۛ");
        QVERIFY(waitFor([&] { return bodyText().contains(uthmani); }));
        QString shown;
        test::whenFront<HelpMain2>(*app, [&](HelpMain2* big) {
            waitFor([&] { return big->webBrowser()->bodyText().contains(uthmani); });
            shown = big->webBrowser()->bodyText();
        });
        w->maxWebPageClick();
        QVERIFY2(shown.contains(uthmani), qPrintable(shown));
    }

    // The enlarged page window resizes by its grip and its edges, the page following; dragged by its
    // title bar it stays inside the application window.
    void enlargedWindowResizesAndStaysInside() {
        QPointer<HelpMain2> big = new HelpMain2(state, *paths);
        app->openModeless(big);
        const QRect start = big->geometry();
        // the grip, bottom left: 20 px wider to the left, 30 px taller, then not beyond the edges
        QVERIFY(start.x() > 20 && app->height() - start.bottom() > 30);
        dragOn(big->sizeGrip(), QPoint(8, 8), QPoint(8 - 20, 8 + 30));
        QCOMPARE(big->width(), start.width() + 20);
        QCOMPARE(big->height(), start.height() + 30);
        dragOn(big->sizeGrip(), QPoint(8, 8), QPoint(-2000, 2000));
        QCOMPARE(big->x(), 0);
        QCOMPARE(big->geometry().bottom(), app->height() - 1);
        QCOMPARE(big->geometry().right(), start.right());
        QCOMPARE(big->webBrowser()->width(), big->width() - 2 * HelpMain2::kBorder);
        QCOMPARE(big->webBrowser()->geometry().bottom(), big->height() - HelpMain2::kBorder - 1);
        // the right edge, 200 px narrower
        const QRect wide = big->geometry();
        dragOn(big, QPoint(big->width() - 2, 100), QPoint(big->width() - 202, 100));
        QCOMPARE(big->width(), wide.width() - 200);
        QCOMPARE(big->x(), wide.x());
        // the title bar dragged far beyond the bottom right corner: the bar stays inside
        dragOn(big, QPoint(big->width() / 2, 10), QPoint(big->width() / 2 + 3000, 3000));
        QCOMPARE(big->geometry().right(), app->width() - 1);
        QCOMPARE(big->y() + HelpMain2::kTitleHeight, app->height());
        dragOn(big, QPoint(big->width() / 2, 10), QPoint(big->width() / 2 - 5000, -5000));
        QCOMPARE(big->pos(), QPoint(0, 0));
        big->close();
        QVERIFY(waitFor([&] { return big.isNull(); }));
    }

    // The small faults of the window's look, each as the user sees it.
    void lookOfTheWindow() {
        // the full-text search box runs right to left: Persian text stands at its right edge
        QLineEdit* box = w->searchPage()->searchVar();
        w->MENU3Click();
        box->setText(QString::fromUtf8("الله"));
        const auto [left, right] = inkColumns(box);
        QVERIFY2(left > box->width() / 2,
                 qPrintable(QString("%1..%2 of %3").arg(left).arg(right).arg(box->width())));
        // the result tree fills its rectangle of the layout table
        QTreeWidget* results = w->searchPage()->treeView();
        QCOMPARE(QRect(results->mapTo(w, QPoint()), results->size()), QRect(752, 210, 250, 538));
        w->menu1Click();
        // the category list opens right to left
        QCOMPARE(w->combo1()->view()->layoutDirection(), Qt::RightToLeft);
        // the progress window's text is readable
        ProgressWindow progress(QString::fromUtf8("جستجو"));
        const QPalette& p = progress.findChild<QLabel*>()->palette();
        QVERIFY(contrast(p.color(QPalette::WindowText), p.color(QPalette::Window)) >= 4.5);
        // a selected node marks its label only: scrolled sideways off its text, the row is plain white,
        // with neither the highlight nor the focus frame's tint of it
        QTreeWidget* tree = w->treeView();
        QTreeWidgetItem* node = tree->topLevelItem(0)->child(0);
        tree->setFocus();
        tree->setCurrentItem(node);
        // in a row far wider than the view, scrolled to the end away from the title
        tree->header()->setSectionResizeMode(QHeaderView::Fixed);
        tree->header()->resizeSection(0, 3000);
        QTest::qWait(50);
        bool away = false;
        for (int value : {tree->horizontalScrollBar()->minimum(), tree->horizontalScrollBar()->maximum()}) {
            tree->horizontalScrollBar()->setValue(value);
            const QRect cell = tree->visualItemRect(node);
            // right to left: the title stands at the cell's right end
            if (cell.right() - 400 < tree->viewport()->width()) continue;
            away = true;
            const QImage img =
                tree->viewport()->grab().toImage().copy(cell.intersected(tree->viewport()->rect()));
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    QCOMPARE(QColor(img.pixel(x, y)), QColor(Qt::white));
        }
        QVERIFY(away);
        // the find in page marks its match in the active selection colours, though the focus stays in
        // the find box
        const QColor highlight = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
        QVERIFY(waitFor([&] { return bodyText().contains("alpha"); }));
        QCOMPARE(
            w->webBrowser()
                ->evaluate("getComputedStyle(document.body, '::selection').backgroundColor")
                .toString(),
            QString("rgb(%1, %2, %3)").arg(highlight.red()).arg(highlight.green()).arg(highlight.blue()));
    }

    void escapeDuringTheBuildStopsIt() {
        QCoreApplication::postEvent(w->treeView(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, {}));
        w->combo1Change(0);
        QCOMPARE(w->treeView()->topLevelItemCount(), 1);
        QCOMPARE(w->lastStatus(), QString::fromUtf8("صرفنظر شد"));
        QVERIFY(w); // the key ran the cancel routine instead of closing the window
        QVERIFY(w->combo1()->count() == 3);
    }

    // Printed through the engine's PDF output: the text is kept in reading order, and every page keeps
    // its margins on both sides (no right-to-left line cut at the edge).
    void printedPagesKeepTextAndMargins() {
        const QString pdf = QString::fromStdString((temp / "page.pdf").string());
        QVERIFY(printLongChapter(pdf));
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QString::fromUtf8("به نام خداوند جان و خرد")), qPrintable(text.left(200)));
        QVERIFY2(text.contains(QString::fromUtf8("سطر 299")), qPrintable(text.right(300)));
        QPdfDocument doc;
        QCOMPARE(doc.load(pdf), QPdfDocument::Error::None);
        QVERIFY(doc.pageCount() > 1);
        for (int i = 0; i < doc.pageCount(); ++i) {
            const auto [left, right] = inkEdgesMm(doc, i);
            const double width = doc.pagePointSize(i).width() * 25.4 / 72;
            QVERIFY2(
                left >= 10 && width - right >= 10,
                qPrintable(QString("page %1: ink %2..%3 mm of %4").arg(i).arg(left).arg(right).arg(width)));
        }
    }

    // A page read in the night theme prints as the day page: dark letters on white paper.
    void aNightPagePrintsAsTheDayPage() {
        ReadingLooks::instance().set({Theme::Night, LineSpacing::Comfortable, TextWidth::Full});
        QVERIFY(w->webBrowser()->waitLookPainted());
        const QString pdf = QString::fromStdString((temp / "night.pdf").string());
        const bool printed = printLongChapter(pdf);
        ReadingLooks::instance().set(kEarlierUserLook);
        QVERIFY(printed);
        QPdfDocument doc;
        QCOMPARE(doc.load(pdf), QPdfDocument::Error::None);
        const QImage rendered = doc.render(0, doc.pagePointSize(0).toSize());
        QImage page(rendered.size(), QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter(&page).drawImage(0, 0, rendered);
        int dark = 0, light = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const int g = qGray(page.pixel(x, y));
                dark += g < 90;
                light += g > 245;
            }
        QVERIFY2(dark > 1000, qPrintable(QString::number(dark)));
        QVERIFY(light > page.width() * page.height() * 3 / 4);
    }

    // An Uthmani page prints with the marks font that draws its signs, as the screen shows it.
    void anUthmaniPagePrintsWithTheMarksFont() {
        w->putBody(test::cp("<p align=justify>ذَٰلِكَ ٱلۡكِتَٰبُ لَا رَيۡبَۛ فِيهِۛ هُدٗى لِّلۡمُتَّقِينَ (2)</p>"));
        QVERIFY(waitFor([&] { return bodyText().contains(QString::fromUtf8("ٱلۡكِتَٰبُ")); }));
        const QString pdf = QString::fromStdString((temp / "uthmani.pdf").string());
        QSignalSpy done(w->pagePrinter(), &PagePrinter::done);
        QVERIFY(w->pagePrinter()->printToFile(pdf) && done.wait(60000) && done.first().first().toBool());
        QProcess fonts;
        fonts.start("pdffonts", {pdf});
        QVERIFY(fonts.waitForFinished(20000));
        const QString list = QString::fromUtf8(fonts.readAllStandardOutput());
        QVERIFY2(list.contains("AmiriQuran"), qPrintable(list));
    }

    // Printing to a printer sends the same PDF as a job to the printing system: what comes out of the
    // queue keeps the text.
    void aPrintedPageGoesToThePrinterAsAPdfJob() {
        // the server's filters run as the printing user, who must reach its folder inside ours
        fs::permissions(dir.parent_path(),
                        fs::perms::others_read | fs::perms::others_exec | fs::perms::group_read |
                            fs::perms::group_exec,
                        fs::perm_options::add);
        test::PrivateCups cups;
        QVERIFY2(cups.running(), "cupsd, lpadmin and lpstat are installed by scripts/install-deps");
        QVERIFY(cups.addQueues());
        const QString pdf = QString::fromStdString((temp / "job.pdf").string());
        QVERIFY(printLongChapter(pdf));
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName("Office");
        QCOMPARE(submitPdf(pdf, printer, "page"), QString());
        QVERIFY(cups.idle());
        const QString out = QString::fromStdString(cups.output("office").string());
        QVERIFY(waitFor([&] { return QFileInfo(out).size() > 0; }, 20000));
        QVERIFY(pdfText(out).contains(QString::fromUtf8("به نام خداوند جان و خرد")));
    }

    // The preview shows the printed pages; a second request while the first is under way is ignored.
    void onePreviewAtATime() {
        w->putBody(fromQ(longChapterPage()));
        QVERIFY(waitFor([&] { return bodyText().contains(QString::fromUtf8("سطر 299")); }));
        HotSpot* printer = w->hotSpot("Printer");
        QTest::mouseClick(printer, Qt::LeftButton);
        QTest::mouseDClick(printer, Qt::LeftButton);
        QVERIFY(waitFor([&] { return w->pagePrinter()->previewWindow() != nullptr; }, 60000));
        QTest::qWait(200);
        PagePreview* preview = w->pagePrinter()->previewWindow();
        QCOMPARE(w->findChildren<PagePreview*>().size(), 1);
        QVERIFY(preview->pageCount() > 1);
        QCOMPARE(preview->printButton()->text(), QString::fromUtf8("چاپ"));
        QVERIFY(!w->pagePrinter()->preview()); // the preview is open
        preview->close();
        QVERIFY(waitFor([&] { return w->pagePrinter()->previewWindow() == nullptr; }));
    }

    // Escape while the pages are being made: the window stays until they are ready, then closes as
    // Escape says, without opening the preview.
    void escapeWhilePagesAreMadeClosesAfterThem() {
        w->putBody(fromQ(longChapterPage()));
        QVERIFY(waitFor([&] { return bodyText().contains(QString::fromUtf8("سطر 299")); }));
        QSignalSpy prepared(w->pagePrinter(), &PagePrinter::prepared);
        QTest::mouseClick(w->hotSpot("Printer"), Qt::LeftButton);
        QVERIFY(w->pagePrinter()->preparing());
        QTest::keyClick(w->treeView(), Qt::Key_Escape);
        QVERIFY(w && w->isVisible());
        QVERIFY(prepared.wait(60000));
        QVERIFY(waitFor([&] { return w.isNull(); }));
        QVERIFY(app->findChildren<PagePreview*>().isEmpty());
        QCOMPARE(readWholeFile(state.lastbook).has_value(), true);
    }

    void escapeClosesTheBrowserAndStoresTheChapter() {
        w->nodeClick(3);
        QTest::keyClick(w->searchVar(), Qt::Key_Escape); // text boxes do not react
        QVERIFY(w && w->isVisible());
        QTest::keyClick(w->treeView(), Qt::Key_Escape);
        QVERIFY(waitFor([&] { return w.isNull(); }));
        QCOMPARE(readWholeFile(state.lastbook), std::optional<std::string>("1"));
    }

    void helpWindowShowsTheDefaultPage() {
        fs::create_directories(dir / "Help");
        writeWholeFile(dir / "Help" / "Index.htm", "<html><body>help index</body></html>");
        state.help_n.clear();
        state.BackForwardHelp.clear();
        QString address, text;
        bool exitToMain = true;
        std::string background;
        test::whenFront<HelpMain>(*app, [&](HelpMain* help) {
            address = help->address();
            background = help->background();
            exitToMain = help->hotSpot("ExitToMain")->isEnabled();
            waitFor([&] { return help->webBrowser()->bodyText().contains("help index"); });
            text = help->webBrowser()->bodyText();
        });
        openHelpMain();
        QVERIFY(address.endsWith("/help/index.htm"));
        QVERIFY(!address.contains('\\'));
        QVERIFY(text.contains("help index")); // found whatever the letter case of the files
        QCOMPARE(background, std::string("image/back_help2.jpg"));
        QVERIFY(!exitToMain);
        QVERIFY(state.help_n.empty());
    }

    // Escape closes the help windows wherever the focus is inside, also once the user has clicked
    // into the page.
    void escapeAfterAClickIntoTheHelpPage() {
        state.help_n.clear();
        state.BackForwardHelp.clear();
        bool closedFromThePage = false;
        test::whenFront<HelpMain>(*app, [&](HelpMain* help) {
            WebBrowser* web = help->webBrowser();
            waitFor([&] { return web->bodyText().contains("help index") && web->focusProxy(); });
            QWidget* page = web->focusProxy();
            QTest::mouseClick(page, Qt::LeftButton, {}, page->rect().center());
            waitFor([&] { return QApplication::focusWidget() == page; });
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            closedFromThePage = help->isHidden();
        });
        openHelpMain();
        QVERIFY(closedFromThePage);
    }
};

int main(int argc, char** argv) {
    test::ScratchConfig config;
    tavorin::setUpEngineEnvironment();
    QApplication a(argc, argv);
    MainLibTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "main_lib_test.moc"
