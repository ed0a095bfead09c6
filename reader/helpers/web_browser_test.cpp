// The reading view with the real HTML engine, offscreen: long bodies shown in pieces, long paragraphs
// in sheets of whole lines.

#include "reader/helpers/web_browser.h"

#include "reader/helpers/web_test_support.h"
#include "reader/helpers/window_test_support.h"
#include "reader/platform/test_support.h"

#include <QImage>
#include <QSignalSpy>
#include <QUrl>

#include <utility>
#include <vector>

using namespace tavorin;

namespace tavorin::test {
namespace {

// A chapter page as the library page shows it: a title and one justified paragraph of n characters
// (carriage returns inside, as chapter texts have them), ending with `last`.
QString chapterPage(qsizetype n, const QString& seed, const QString& last = QString()) {
    static const QStringList words =
        QString::fromUtf8("كتاب خدا زمين آسمان روز شب راه دل نور سخن ميان آنان").split(' ');
    QString text;
    text.reserve(n + 200);
    for (int i = 0; text.size() < n - last.size() - 1; ++i)
        text += words[(i * 7 + i / 13) % words.size()] + (i % 97 == 96 ? "\r" : " ");
    text.truncate(n - last.size() - 1);
    text += ' ' + last;
    return "<font color=Green><B><center>" + seed + "</center></b></font><BR><p align=justify>" + text +
           "</p>";
}

} // namespace

class WebBrowserTest : public QObject {
    Q_OBJECT
    ScratchDir dir;
    WebBrowser* view = nullptr;
    QString header;

    QString innerHtml() { return view->evaluate("document.body.innerHTML").toString(); }
    // What the body serialises as when html is put in at once.
    QString oneStep(const QString& html) {
        return view
            ->evaluate("(function () { const b = document.createElement('body'); b.innerHTML = " +
                       WebBrowser::jsString(html) + "; return b.innerHTML; })()")
            .toString();
    }
    int textInBody() { return view->evaluate("document.body.textContent.length").toInt(); }
    bool waitForWholePage(int ms = 60000) {
        return view->isWholePageIn() || QSignalSpy(view, &WebBrowser::wholePageIn).wait(ms);
    }
    // Where the character at a place of the body stands, in lines from the top of the view (0: on the
    // first line shown).
    double lineOf(qint64 place) {
        return view
            ->evaluate(
                QStringLiteral("(function (p) { const w = document.createTreeWalker(document.body, "
                               "NodeFilter.SHOW_TEXT); let n = 0; for (let t = w.nextNode(); t; t = "
                               "w.nextNode()) { if (n + t.data.length > p) { const r = "
                               "document.createRange(); r.setStart(t, p - n); r.setEnd(t, p - n + 1); "
                               "const b = r.getBoundingClientRect(); return Math.floor((b.top + b.height "
                               "/ 2) / b.height); } n += t.data.length; } return -1; })(%1)")
                    .arg(place))
            .toDouble();
    }
    // The user's wheel over the page, as far as the page is told of it.
    void userScrolls(int pixels) {
        view->evaluate(QStringLiteral("window.dispatchEvent(new WheelEvent('wheel')); window.scrollBy(0, %1)")
                           .arg(pixels));
    }

    // The view's top rows as the engine drew them, without the scroll bar.
    QImage top() { return view->grab().toImage().copy(0, 0, view->width() - 30, 260); }

    QUrl page(const std::string& name, const QString& body) {
        const auto p = dir.write(name, (header + body + "\r</body></html>").toStdString());
        return QUrl::fromLocalFile(QString::fromStdString(p.string()));
    }
private slots:
    void initTestCase() {
        // A font of its own for the pages, named by a linked style sheet: the engine applies that
        // sheet only after the document's content is parsed.
        const auto css = dir.write("page.css", "body { font-family: 'DejaVu Sans'; font-size: 17px; }");
        header = "<html dir=rtl><head><meta charset=utf-8><LINK REL=\"StyleSheet\" HREF=\"" +
                 QUrl::fromLocalFile(QString::fromStdString(css.string())).toString() +
                 "\" type=\"text/css\"></head><body id=\"maintext\">";
        const auto start =
            dir.write("start.html", "<html dir=rtl><head><meta charset=utf-8><style>body { "
                                    "font: 16px 'DejaVu Sans'; }</style></head><body></body></html>");
        view = new WebBrowser;
        view->resize(640, 400);
        view->show();
        QVERIFY(loadIn(view, QUrl::fromLocalFile(QString::fromStdString(start.string()))));
        QTRY_VERIFY_WITH_TIMEOUT(view->isWholePageIn(), 10000);
    }
    void cleanupTestCase() { delete view; }

    // Texts quoted for a script read back the same: quotes, backslashes, line ends, control characters,
    // the script's own line separators, right-to-left text.
    void textsQuotedForAScriptReadBackTheSame() {
        for (const QString& text :
             {QString(), QString("\"'\\\\n"), QString("a\r\nb\tc\x01\x1f"),
              QString::fromUtf16(u"\u2028\u2029\u00a0"), QString::fromUtf8("كتاب «خدا»")})
            QCOMPARE(view->evaluate(WebBrowser::jsString(text)).toString(), text);
    }

    // A body without marks the code page lacks keeps the page's fonts; one with them (the Uthmani
    // Quran's, as references) gets the marks fonts after the page's own, and keeps its HTML as it was.
    void marksTheCodePageLacksGetTheMarksFonts() {
        auto family = [&] { return view->evaluate("getComputedStyle(document.body).fontFamily").toString(); };
        view->setBody(QString::fromUtf8("<p>به نام خداوند جان و خرد، بِسمِ اللَّهِ</p>"));
        QVERIFY(waitForWholePage());
        QCOMPARE(family(), QString("\"DejaVu Sans\""));
        const QString uthmani = "<p>&#1649;" + QString::fromUtf8("لۡ") + "&#1761;" + QString::fromUtf8("كِتَ") +
                                "&#1648;" + QString::fromUtf8("بُ") + "</p>";
        view->setBody(uthmani);
        QVERIFY(waitForWholePage());
        QTRY_COMPARE(family(), QString("\"DejaVu Sans\", __tavMarks0, __tavMarks1"));
        // The marks fonts are installed ones, found by their names.
        view->evaluate("document.fonts.load('16px __tavMarks0', '\\u06e1'); 0");
        QTRY_VERIFY(view->evaluate("[...document.fonts].some(f => f.family === '__tavMarks0' && f.status === "
                                   "'loaded')")
                        .toBool());
        QCOMPARE(view->evaluate("document.body.querySelectorAll('style').length").toInt(), 0);
    }

    // The first screens are painted before the rest is in; after the last piece the body is the
    // one-step body, node for node as far as its HTML tells.
    void aLongBodyEndsAsTheOneStepBody() {
        const QString html = chapterPage(1 << 20, "one");
        view->setBody(html);
        QVERIFY(!view->isWholePageIn());
        QVERIFY(waitForWholePage());
        const QVariantList times = view->evaluate("window.__tavPieces.times()").toList();
        QCOMPARE(times.size(), 4);
        QVERIFY2(times[3].toInt() > 0 && times[3].toInt() < 100000, qPrintable(times[3].toString()));
        QVERIFY(times[1].toDouble() <= times[2].toDouble());
        QCOMPARE(innerHtml(), oneStep(html));
    }

    // While the rest of a long page is laid out, find answers (also for the page's last word, laid out
    // up to there at once) and the body's HTML is the whole page's; neither waits for the rest.
    void findAndTheHtmlAnswerWhileTheRestIsLaidOut() {
        const QString last = QString::fromUtf8("پايان‌نامه");
        const QString html = chapterPage(2 << 20, "two", last);
        view->setBody(html);
        QVERIFY(view->find(QString::fromUtf8("آسمان"), true));
        QCOMPARE(view->selectedText(), QString::fromUtf8("آسمان"));
        QVERIFY(!view->isWholePageIn());
        QCOMPARE(view->bodyOuterHtml(), "<body>" + oneStep(html) + "</body>");
        QVERIFY(!view->isWholePageIn());
        QVERIFY(view->find(last, true));
        QCOMPARE(view->selectedText(), last);
        QVERIFY(waitForWholePage());
        QCOMPARE(innerHtml(), oneStep(html));
    }

    // Digits typed on the Persian keyboard or as Arabic-Indic ones find the page's ASCII digits, and the
    // other way round; a term typed with the keyboard's sukun and tanween finds the Uthmani shapes of
    // those marks. A digit never stands for another, nor a mark for another.
    void findTakesOtherFormsOfACharacter() {
        const struct {
            const char* body;
            std::vector<std::pair<const char*, const char*>> found; // term, selection
            std::vector<const char*> missing;
        } cases[] = {
            {"<p>سوره 2 آيه 255، جزء ۳ و حزب ٥</p>",
             {{"سوره ۲", "سوره 2"}, {"٢٥٥", "255"}, {"3", "۳"}, {"حزب 5", "حزب ٥"}},
             {"۲۵۶", "٣5"}},
            {"<p>بِسۡمِ ٱللَّهِ، عَظِيمٞ وَهُدٗى لِّلۡمُتَّقِينَ</p>",
             {{"بِسْمِ", "بِسۡمِ"}, {"عَظِيمٌ", "عَظِيمٞ"}, {"هُدًى", "هُدٗى"}, {"لِّلْمُتَّقِينَ", "لِّلۡمُتَّقِينَ"}},
             {"بِسَمِ", "عَظِيمٍ"}},
        };
        for (const auto& c : cases) {
            view->setBody(QString::fromUtf8(c.body));
            QVERIFY(waitForWholePage());
            for (const auto& [term, selected] : c.found) {
                QVERIFY2(view->find(QString::fromUtf8(term), true), term);
                QCOMPARE(view->selectedText(), QString::fromUtf8(selected));
            }
            for (const char* missing : c.missing)
                QVERIFY2(!view->find(QString::fromUtf8(missing), true), missing);
        }
    }

    // A body set while the pieces of another come in stops them: only the new one is shown, and
    // stays so.
    void anotherBodyDuringThePiecesShowsOnlyTheNewOne() {
        view->setBody(chapterPage(1 << 20, "old", "oldend"));
        QTRY_VERIFY_WITH_TIMEOUT(textInBody() > 0, 10000);
        const QString fresh = chapterPage(3000, "new");
        view->setBody(fresh);
        QVERIFY(waitForWholePage());
        QCOMPARE(innerHtml(), oneStep(fresh));
        QTest::qWait(1500);
        QCOMPARE(innerHtml(), oneStep(fresh));
        QVERIFY(!view->bodyText().contains("old"));
    }

    // A new body keeps the scroll position, clamped to the new page, as one replacement keeps it.
    void aNewBodyKeepsTheScrollPositionAsOneReplacementDoes() {
        view->setBody(chapterPage(300000, "a"));
        QVERIFY(waitForWholePage());
        view->evaluate("window.scrollTo(0, 5000)");
        QTRY_COMPARE(view->evaluate("window.scrollY").toInt(), 5000);
        view->setBody(chapterPage(300000, "b"));
        QVERIFY(waitForWholePage());
        QCOMPARE(view->evaluate("window.scrollY").toInt(), 5000);
        view->setBody(chapterPage(3000, "c"));
        QVERIFY(waitForWholePage());
        QCOMPARE(view->evaluate("window.scrollY").toInt(),
                 view->evaluate("document.documentElement.scrollHeight - innerHeight").toInt());
    }

    // A body opened at a place deep in it shows the place on its first line from the first piece on
    // (a window of the body around it, without the text before it) and goes on showing it while the
    // rest comes; the place the view reports survives another zoom and width.
    void aBodyOpensAtItsPlaceWhateverTheZoomAndWidth() {
        // Words numbered in letters: every piece of the text is found once.
        const QString letters = QString::fromUtf8("ابپتثجچحخدذرزسشصضطظعغفقكگلمنوهي");
        QString text;
        for (int i = 0; text.size() < (1 << 20); ++i) {
            for (int n = i + letters.size(); n > 0; n /= int(letters.size()))
                text += letters[n % letters.size()];
            text += i % 50 == 49 ? '\r' : ' ';
        }
        const QString html =
            "<font color=Green><B><center>place</center></b></font><BR><p align=justify>" + text + "</p>";
        const qint64 middle = 500000;
        view->setBody(html, middle);
        const auto early = view->topText(30);
        QVERIFY(early);
        QCOMPARE(early->place, middle);
        // One step of the page's own: the window, unless the rest of the body came in already.
        const QVariantList window = view->evaluate("(function (w) { const t = document.body.textContent; "
                                                   "return [t.length, t.indexOf(w)]; })(" +
                                                   WebBrowser::jsString(early->text) + ")")
                                        .toList();
        QCOMPARE(window.size(), 2);
        if (window[0].toLongLong() < middle) QCOMPARE(lineOf(window[1].toLongLong()), 0.0);
        QVERIFY(waitForWholePage());
        QCOMPARE(lineOf(middle), 0.0);
        QCOMPARE(view->topText(30)->text, early->text);
        // The first frame painted held the window only.
        QVERIFY(view->evaluate("window.__tavPieces.times()[3]").toLongLong() < middle);

        userScrolls(3000);
        const auto left = view->topText(20);
        QVERIFY(left && left->place > middle);
        QCOMPARE(lineOf(left->place), 0.0);
        QVERIFY(!left->text.trimmed().isEmpty());

        view->setZoomFactor(1.5);
        view->resize(900, 500);
        view->setBody(chapterPage(3000, "between"));
        QVERIFY(waitForWholePage());
        view->setBody(html, left->place);
        QVERIFY(waitForWholePage());
        QCOMPARE(lineOf(left->place), 0.0);
        QCOMPARE(view->topText(20)->text, left->text);
        view->setZoomFactor(1);
        view->resize(640, 400);
    }

    // A zoom keeps the line at the top of the view: the engine would keep the scroll offset, which
    // the larger or smaller text puts somewhere else in the chapter.
    void aZoomKeepsTheTextAtTheTop() {
        view->setBody(chapterPage(200000, "zoom"));
        QVERIFY(waitForWholePage());
        // Halfway down (a new body keeps the last one's scroll position), where the smallest zoom still
        // leaves a screen of text below.
        userScrolls(view->evaluate("document.body.scrollHeight / 2 - window.scrollY").toInt());
        const auto left = view->topText(20);
        QVERIFY(left && left->place > 0);
        for (int zoom : {150, 75, 100}) {
            view->setZoomPercent(zoom);
            QVERIFY(view->waitRendered());
            QTRY_COMPARE(lineOf(left->place), 0.0);
        }
    }

    // The scroll bar dragged while the rest of the body comes (the page hears of no input, only that
    // it scrolled): the view stays where the user took it.
    void aScrollBarDragGivesUpThePlace() {
        const QString html = chapterPage(1 << 20, "drag");
        view->setBody(html, 500000);
        view->evaluate("window.scrollBy(0, 200)");
        QVERIFY(waitForWholePage());
        QTest::qWait(100);
        QVERIFY(lineOf(500000) < 0);
    }

    // A loaded page asked to show a place shows it, and not its anchor, once the piece holding it is
    // in; the user's scrolling ends that.
    void aLoadedPageShowsItsPlaceBeforeItsAnchor() {
        const QString body =
            chapterPage(1 << 20, "loaded").replace("<p align=justify>", "<p align=justify><a name=top></a>");
        const auto page = dir.write("long.htm", "<html dir=rtl><head><meta charset=utf-8></head><body>" +
                                                    body.toStdString() + "</body></html>");
        QUrl url = QUrl::fromLocalFile(QString::fromStdString(page.string()));
        url.setFragment("top");
        view->navigate(url);
        view->showPlace(700000);
        QVERIFY(waitForWholePage());
        QTRY_COMPARE_WITH_TIMEOUT(lineOf(700000), 0.0, 5000);
        userScrolls(-2000);
        QTest::qWait(300);
        QVERIFY(lineOf(700000) > 10);
        QVERIFY(view->topText()->place < 700000);
        // Back to the start page for the tests that follow.
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        view->navigate(QUrl::fromLocalFile(QString::fromStdString((dir.path() / "start.html").string())));
        QVERIFY(loaded.wait(30000));
    }

    // The engine draws the text of one shaped run of more than 32,767 characters out of order; a
    // paragraph longer than that, set or loaded, draws its first lines as the same paragraph cut short
    // does.
    void aParagraphOfMoreThan32KCharactersDrawsInOrder_data() {
        QTest::addColumn<bool>("loaded");
        QTest::newRow("set") << false;
        QTest::newRow("loaded") << true;
    }
    void aParagraphOfMoreThan32KCharactersDrawsInOrder() {
        QFETCH(bool, loaded);
        const auto show = [&](int n) {
            if (loaded) return loadIn(view, page("p" + std::to_string(n) + ".html", chapterPage(n, "x")));
            view->setBody(chapterPage(n, "x"));
            return true;
        };
        QVERIFY(show(7000));
        QVERIFY(view->waitRendered());
        QTest::qWait(500);
        const QImage shortOne = top();
        for (int n : {40000, 200000}) {
            QVERIFY(show(n));
            QVERIFY(view->waitRendered(60000));
            QTRY_VERIFY_WITH_TIMEOUT(top() == shortOne, 5000);
        }
    }

    // A long paragraph, set or loaded, zoomed after it is shown or broken into lines, draws exactly as
    // the engine draws the same page in one step (a view without the reader's scripts), from its first
    // line to its last; its text and a selection across it read the same.
    void aLongParagraphDrawsAsItsOneStepRendering_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("zoom");
        QTest::newRow("set at once") << versePage(45000) << false << 100;
        QTest::newRow("set in pieces") << versePage(150000) << false << 100;
        QTest::newRow("loaded") << versePage(150000) << true << 100;
        QTest::newRow("zoomed when shown") << versePage(150000) << false << 130;
        QTest::newRow("lines broken") << versePage(90000, true) << false << 100;
    }
    void aLongParagraphDrawsAsItsOneStepRendering() {
        QFETCH(QString, body);
        QFETCH(bool, loaded);
        QFETCH(int, zoom);
        const QUrl whole = page("whole.html", body);
        if (loaded) {
            QVERIFY(loadIn(view, whole));
        } else {
            QVERIFY(loadIn(view, page("empty.html", QString())));
            view->setBody(body);
        }
        QVERIFY(view->waitRendered(60000));
        view->setZoomPercent(zoom);
        const QString difference = differenceFromOneStep(view, whole);
        view->setZoomPercent(100);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // A long Uthmani paragraph (its marks as references) set in pieces draws exactly as the same page
    // in one step under the marks fonts: its sheets end where its lines end in those fonts.
    void aLongUthmaniParagraphDrawsAsItsOneStepRenderingInTheMarksFonts() {
        QString body = versePage(150000);
        body.replace(QChar(0x0671), "&#1649;")
            .replace(QChar(0x0670), "&#1648;")
            .replace(QChar(0x0652), "&#1761;");
        body.replace(" (", "&#1750; (");
        QVERIFY(loadIn(view, page("empty.html", QString())));
        view->setBody(body);
        QVERIFY(view->waitRendered(60000));
        const QString fonts = view->evaluate("document.getElementById('__tavFonts').outerHTML").toString();
        QVERIFY(fonts.contains("Amiri Quran"));
        QString withFonts = header;
        withFonts.replace("</head>", fonts + "</head>");
        const auto p = dir.write("uthmani.html", (withFonts + body + "\r</body></html>").toStdString());
        const QString difference =
            differenceFromOneStep(view, QUrl::fromLocalFile(QString::fromStdString(p.string())));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
};

} // namespace tavorin::test

TAVORIN_WINDOW_TEST_MAIN(tavorin::test::WebBrowserTest)

#include "web_browser_test.moc"
